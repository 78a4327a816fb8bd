#include "host/media/pictures_folder.h"
#include "host/media/screenshot.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/png_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class Screenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        host::setPicturesFolder(dir.path().string());
        pcSetVideoMode(PC_MODE_13H);
        for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
            pcFrameMemory()[i] = static_cast<std::uint8_t>(i / 320);
        }
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        host::setPicturesFolder("");
        pc::resetMachine();
    }
    ScratchDir dir;
    std::filesystem::path previous;
};

TEST_F(Screenshot, TakesTheNextFreeNumberAndNeverOverwrites) {
    std::ofstream(dir.file("ripplex-0001.png")) << "mine";
    std::ofstream(dir.file("ripplex-0003.png")) << "mine too";
    std::string name, reason;
    ASSERT_TRUE(host::writeScreenshot(name, reason)) << reason;
    EXPECT_EQ(name, dir.file("ripplex-0002.png"));
    ASSERT_TRUE(host::writeScreenshot(name, reason)) << reason;
    EXPECT_EQ(name, dir.file("ripplex-0004.png"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"ripplex-0001.png", "ripplex-0002.png",
                                                  "ripplex-0003.png", "ripplex-0004.png"}));
    std::ifstream mine(dir.file("ripplex-0001.png"));
    std::string text;
    std::getline(mine, text);
    EXPECT_EQ(text, "mine");

    IndexedPng png;
    ASSERT_TRUE(readIndexedPng(dir.file("ripplex-0002.png"), png, reason)) << reason;
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.indices[199 * 320], 199);
    EXPECT_EQ(png.palette[15 * 3], 255); // entry 15 of the BIOS palette: white
}

// A second picture of the same number: both names free or the next number; a view that cannot
// be written leaves the screen's picture written and says why.
TEST_F(Screenshot, AViewTakesTheNumberOfTheScreensPictureOrNone) {
    std::ofstream(dir.file("ripplex-0001-view.png")) << "mine";
    const host::PictureWriter view = [](std::FILE* file, std::string&) {
        return std::fputs("view\n", file) >= 0;
    };
    std::string name, reason, viewReason;
    ASSERT_TRUE(host::writeScreenshot(name, reason, view, &viewReason)) << reason;
    EXPECT_EQ(name, dir.file("ripplex-0002.png"));
    EXPECT_EQ(viewReason, "");
    const host::PictureWriter failing = [](std::FILE*, std::string& why) {
        why = "no pixels";
        return false;
    };
    ASSERT_TRUE(host::writeScreenshot(name, reason, failing, &viewReason)) << reason;
    EXPECT_EQ(name, dir.file("ripplex-0003.png"));
    EXPECT_EQ(viewReason, "no pixels");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"ripplex-0001-view.png", "ripplex-0002.png",
                                                  "ripplex-0002-view.png", "ripplex-0003.png"}));
    std::ifstream text(dir.file("ripplex-0002-view.png"));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "view");
}

TEST_F(Screenshot, AspectCorrectionGivesThe4To3Picture) {
    host::setAspectCorrection(true);
    std::string name, reason;
    ASSERT_TRUE(host::writeScreenshot(name, reason)) << reason;
    IndexedPng png;
    ASSERT_TRUE(readIndexedPng(name, png, reason)) << reason;
    EXPECT_EQ(png.height, 240);
    EXPECT_EQ(png.indices[1 * 320], 0);
    EXPECT_EQ(png.indices[239 * 320], 199);
}

TEST_F(Screenshot, AFolderThatCannotBeWrittenGivesTheReasonAndStatus3) {
    // A file where the folder would be made.
    std::ofstream(dir.file("taken")) << "a file";
    host::setPicturesFolder(dir.file("taken") + "/Ripplex");
    std::string name, reason;
    EXPECT_FALSE(host::writeScreenshot(name, reason));
    EXPECT_FALSE(reason.empty());
    // The program's own status at exit then says that a file asked for is missing.
    EXPECT_EXIT(
        {
            host::takeScreenshot();
            pcExit(1);
        },
        ::testing::ExitedWithCode(3), "^ripplex: cannot write screenshot: [^\n]+\n$");
}

} // namespace
