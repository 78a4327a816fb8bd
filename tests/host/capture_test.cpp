#include "capture.h"
#include "machine.h"
#include "pc.h"
#include "png_read.h"
#include "png_write.h"
#include "scratch_dir.h"
#include "screen_colours.h"
#include "screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Capture : public ::testing::Test {
  protected:
    void SetUp() override { pc::resetMachine(); }
    void TearDown() override { pc::resetMachine(); }
};

std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A screen with a pattern in frame memory and two reprogrammed DAC entries.
void drawPattern() {
    pcSetVideoMode(PC_MODE_13H);
    std::uint8_t* screen = pcFrameMemory();
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        screen[i] = static_cast<std::uint8_t>((i * 7 + i / 320) & 0xFF);
    }
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, 200);
    for (std::uint8_t v : {1, 32, 63, 21, 42, 0}) {
        pcOutPort(PC_PORT_DAC_DATA, v);
    }
}

void expectScreenIn(const std::string& path) {
    IndexedPng png;
    std::string error;
    ASSERT_TRUE(readIndexedPng(path, png, error)) << error;
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    ASSERT_EQ(png.indices.size(), PC_FRAME_BYTES);
    EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), pcFrameMemory()));
    ASSERT_EQ(png.paletteSize, 256);
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(png.palette[i], pc::expandLevel(pc::dacTable()[i])) << "component " << i;
    }
}

TEST_F(Capture, ScreenBecomesAnIndexedPngWithTheWholeDac) {
    ScratchDir dir;
    drawPattern();
    std::string path = dir.file("screen.png");
    std::string reason;
    ASSERT_TRUE(pc::writeScreenImage(path, reason)) << reason;
    expectScreenIn(path);
    // Spot checks of the 6-bit to 8-bit expansion: entries 200, 201 and the default entry 1.
    IndexedPng png;
    std::string error;
    ASSERT_TRUE(readIndexedPng(path, png, error));
    using Rgb = std::array<int, 3>;
    auto rgb = [&](int i) {
        return Rgb{png.palette[i * 3], png.palette[i * 3 + 1], png.palette[i * 3 + 2]};
    };
    EXPECT_EQ(rgb(200), (Rgb{4, 130, 255}));
    EXPECT_EQ(rgb(201), (Rgb{85, 170, 0}));
    EXPECT_EQ(rgb(1), (Rgb{0, 0, 170}));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"screen.png"}));
}

TEST_F(Capture, NewFileGetsTheUsualModeAndReplacesAnOldOne) {
    ScratchDir dir;
    std::string path = dir.file("out.png");
    std::ofstream(path) << "old";
    chmod(path.c_str(), 0600);
    drawPattern();
    mode_t old = umask(027);
    std::string reason;
    bool written = pc::writeScreenImage(path, reason);
    umask(old);
    ASSERT_TRUE(written) << reason;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    expectScreenIn(path);
}

TEST_F(Capture, SymbolicLinkAtThePathIsReplacedNotFollowed) {
    ScratchDir dir;
    std::string target = dir.file("target.png");
    std::string link = dir.file("link.png");
    std::ofstream(target) << "keep";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    drawPattern();
    std::string reason;
    ASSERT_TRUE(pc::writeScreenImage(link, reason)) << reason;
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(contents(target), "keep");
    expectScreenIn(link);
}

TEST_F(Capture, FailuresGiveTheReasonAndLeaveNothingBehind) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "taken.png");
    drawPattern();
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir.file("missing/screen.png"), "No such file or directory"},
        {dir.file("taken.png"), "Is a directory"},
        {dir.file("taken.png/"), ""},
        {"/proc/ripplex-capture.png", ""},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(pc::writeScreenImage(c.path, reason)) << c.path;
        EXPECT_FALSE(reason.empty()) << c.path;
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason) << c.path;
        }
        EXPECT_EQ(dir.names(), (std::set<std::string>{"taken.png"})) << c.path;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "taken.png")) << c.path;
    }
}

TEST_F(Capture, UnwritableFolderIsRefused) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the super-user";
    }
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "locked");
    chmod((dir.path() / "locked").c_str(), 0500);
    drawPattern();
    std::string reason;
    EXPECT_FALSE(pc::writeScreenImage(dir.file("locked/screen.png"), reason));
    EXPECT_EQ(reason, "Permission denied");
    chmod((dir.path() / "locked").c_str(), 0700);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "locked"));
}

TEST_F(Capture, PlainWriterTakesAnyIndexedPicture) {
    ScratchDir dir;
    const std::uint8_t pixels[6] = {0, 1, 2, 255, 254, 3};
    pc::RgbPalette palette{};
    for (int i = 0; i < 768; ++i) {
        palette[i] = static_cast<std::uint8_t>(i % 251);
    }
    std::string reason;
    ASSERT_TRUE(pc::writeIndexedPng(dir.file("small.png"), pixels, 3, 2, palette, reason));
    IndexedPng png;
    std::string error;
    ASSERT_TRUE(readIndexedPng(dir.file("small.png"), png, error)) << error;
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.indices, (std::vector<std::uint8_t>(pixels, pixels + 6)));
    EXPECT_EQ(png.palette, palette);
    EXPECT_FALSE(pc::writeIndexedPng(dir.file("empty.png"), pixels, 0, 2, palette, reason));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"small.png"}));
}

TEST_F(Capture, ReaderReportsFilesItCannotRead) {
    ScratchDir dir;
    std::ofstream(dir.file("junk.png")) << "not a png";
    IndexedPng png;
    std::string error;
    EXPECT_FALSE(readIndexedPng(dir.file("junk.png"), png, error));
    EXPECT_NE(error.find("junk.png"), std::string::npos);
    EXPECT_FALSE(readIndexedPng(dir.file("absent.png"), png, error));
}

void restoreText() {
    pcSetVideoMode(PC_MODE_TEXT);
    std::fill(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES, 0);
}

TEST_F(Capture, ExitInMode13hWritesTheScreenBeforeTheHandlers) {
    ScratchDir dir;
    std::string path = dir.file("exit.png");
    drawPattern();
    EXPECT_EXIT(
        {
            pc::setCapturePath(path);
            pcAtExit(restoreText);
            pcExit(1);
        },
        ::testing::ExitedWithCode(1), "^$");
    expectScreenIn(path); // this process still holds the same pattern
}

TEST_F(Capture, ExitInTextModeWritesNothing) {
    ScratchDir dir;
    std::string path = dir.file("text.png");
    EXPECT_EXIT(
        {
            pc::setCapturePath(path);
            pcExit(4);
        },
        ::testing::ExitedWithCode(4), "^$");
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(Capture, FailureAtExitIsOneLineAndKeepsTheStatus) {
    ScratchDir dir;
    std::string path = dir.file("no\x1b[31mfolder/exit.png");
    EXPECT_EXIT(
        {
            pcSetVideoMode(PC_MODE_13H);
            pc::setCapturePath(path);
            pcAtExit(restoreText);
            pcExit(5);
        },
        ::testing::ExitedWithCode(5),
        "^ripplex: cannot write capture \"[^\"\n]*no\\\\x1b\\[31mfolder/exit.png\": No such file "
        "or directory\n$");
    EXPECT_TRUE(dir.names().empty());
}

} // namespace
