#include "host/media/pictures_folder.h"
#include "host/media/screenshot.h"
#include "host/terminal_text.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/hostile_user.h"
#include "tests/support/png_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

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
        // The process has to leave the scratch folder before the fixture, and the folder with it,
        // is destroyed.
        std::filesystem::current_path(previous);
        host::setPicturesFolder("");
        pc::resetMachine();
    }
    ScratchDir dir;
    std::filesystem::path previous;
};

// The process's HOME set for a test, no XDG_CONFIG_HOME; both as they were afterwards.
class HomeSet {
  public:
    explicit HomeSet(const std::string& home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        host::setPicturesFolder("");
    }
    ~HomeSet() {
        for (const auto& [name, value] : saved) {
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        }
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(Screenshot, TakesTheNextFreeNumberAndNeverOverwrites) {
    std::ofstream(dir.file("ripplex-0001.png")) << "mine";
    std::ofstream(dir.file("ripplex-0003.png")) << "mine too";
    std::string name, reason;
    ASSERT_TRUE(host::writeScreenshot(name, reason)) << reason;
    // With 1 and 3 taken, the gap at 2 is filled first; the next picture then skips 3 and becomes
    // 4.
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
    // The expected rows follow r * 200 / 240, rounded down: row 1 gives 0, so the first screen row
    // appears twice, and row 239 gives 199, the last one.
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

namespace {

// The desktop's pictures folder is used only when no other user can change the names in it; one
// named on purpose is used all the same. A link on the way is followed only when no other user
// could have made it.
TEST_F(Screenshot, TheDesktopsFolderIsRefusedWhereOtherUsersCanWriteIt) {
    uid_t nobody = 0;
    gid_t nobodyGroup = 0;
    const bool asOthers = whyNoOtherUser(nobody, nobodyGroup).empty();
    const std::string home = dir.file("home");
    const std::string folder = home + "/Pictures/Ripplex";
    std::filesystem::create_directories(folder);
    const HomeSet set(home);
    struct Case {
        const char* label;
        mode_t mode;
        bool theirs; // nobody's folder
        bool refused;
    };
    const Case cases[] = {
        {"ours", 0755, false, false},          {"ours, sticky", 01777, false, false},
        {"group-writable", 0775, false, true}, {"writable by all", 0757, false, true},
        {"nobody's", 0755, true, true},
    };
    const std::string refusal = host::quoteForTerminal(folder) +
                                " can be written by other users: name it in RIPPLEX_PICTURES to "
                                "use it all the same";
    for (const Case& c : cases) {
        if (c.theirs && !asOthers) {
            continue;
        }
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(chown(folder.c_str(), c.theirs ? nobody : geteuid(), -1), 0);
        std::string name, reason;
        host::setPicturesFolder("");
        EXPECT_EQ(host::writeScreenshot(name, reason), !c.refused) << c.label << ": " << reason;
        EXPECT_EQ(reason, c.refused ? refusal : "") << c.label;
        reason.clear();
        host::setPicturesFolder(folder);
        EXPECT_TRUE(host::writeScreenshot(name, reason)) << c.label << ": " << reason;
    }
    // A folder above it that others can write: they could put a folder of theirs in its place.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.c_str(), geteuid(), -1), 0);
    ASSERT_EQ(chmod((home + "/Pictures").c_str(), 0777), 0);
    std::string name, reason;
    host::setPicturesFolder("");
    EXPECT_FALSE(host::writeScreenshot(name, reason));
    EXPECT_EQ(reason, host::quoteForTerminal(folder) +
                          " is in a folder other users can write: name it in RIPPLEX_PICTURES to "
                          "use it all the same");
    // Nor is anything made there.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(host::writeScreenshot(name, reason));
    EXPECT_FALSE(std::filesystem::exists(folder));
    host::setPicturesFolder(folder);
    EXPECT_TRUE(host::writeScreenshot(name, reason)) << reason;
    if (!asOthers) {
        return;
    }
    // Pictures a link of nobody's in a home others can write: named on purpose or not, never
    // followed; one of ours is.
    std::filesystem::remove_all(home + "/Pictures");
    std::filesystem::create_directories(dir.file("elsewhere/Ripplex"));
    chmod(home.c_str(), 0777);
    symlink(dir.file("elsewhere").c_str(), (home + "/Pictures").c_str());
    host::setPicturesFolder(folder);
    EXPECT_TRUE(host::writeScreenshot(name, reason)) << reason;
    EXPECT_EQ(name, folder + "/ripplex-0001.png");
    EXPECT_TRUE(std::filesystem::exists(dir.file("elsewhere/Ripplex/ripplex-0001.png")));
    lchown((home + "/Pictures").c_str(), nobody, nobodyGroup);
    for (const std::string& named : {std::string(), folder}) {
        host::setPicturesFolder(named);
        EXPECT_FALSE(host::writeScreenshot(name, reason));
        EXPECT_EQ(reason, host::quoteForTerminal(home + "/Pictures") +
                              ": another user's link in a folder others can write");
    }
}

// user-dirs.dirs is read once, at the first picture, and as the settings file is: a longer one
// is not read (the pictures go to ~/Pictures).
TEST_F(Screenshot, TheDesktopsFolderIsFoundOnceAndUserDirsIsCapped) {
    const std::string home = dir.file("home");
    std::filesystem::create_directories(home + "/.config");
    const HomeSet set(home);
    const std::string dirs = home + "/.config/user-dirs.dirs";
    std::ofstream(dirs) << "XDG_PICTURES_DIR=\"$HOME/one\"\n";
    std::string name, reason;
    ASSERT_TRUE(host::writeScreenshot(name, reason)) << reason;
    EXPECT_EQ(name, home + "/one/Ripplex/ripplex-0001.png");
    std::ofstream(dirs, std::ios::trunc) << "XDG_PICTURES_DIR=\"$HOME/two\"\n";
    ASSERT_TRUE(host::writeScreenshot(name, reason)) << reason;
    EXPECT_EQ(name, home + "/one/Ripplex/ripplex-0002.png");

    // Over 1 MiB: as if there were none.
    {
        std::ofstream big(dirs, std::ios::trunc);
        big << std::string(std::size_t{1} << 20, '#') << "\nXDG_PICTURES_DIR=\"$HOME/big\"\n";
    }
    host::setPicturesFolder(""); // found afresh
    ASSERT_TRUE(host::writeScreenshot(name, reason)) << reason;
    EXPECT_EQ(name, home + "/Pictures/Ripplex/ripplex-0001.png");
}

} // namespace
