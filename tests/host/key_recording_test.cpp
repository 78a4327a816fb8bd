// Recordings by key: into the pictures folder, saved at the next free number when stopped or at
// exit, never over a file; the settings' recording is left alone.
#include "host/display/notices.h"
#include "host/media/gif_recorder.h"
#include "host/media/key_recording.h"
#include "host/media/pictures_folder.h"
#include "host/media/screenshot.h"
#include "host/pacing.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/gif_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <thread>

namespace {

class KeyRecording : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        host::setPicturesFolder(dir.file("Pictures/Ripplex"));
        pcSetVideoMode(PC_MODE_13H);
    }
    void TearDown() override {
        host::setPicturesFolder("");
        pc::resetMachine();
    }
    // Passes that each change the screen.
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            pcFrameMemory()[i] = static_cast<std::uint8_t>(i + 1);
            pcKeyWaiting();
        }
    }
    std::string folder() const { return dir.file("Pictures/Ripplex"); }
    ScratchDir dir;
};

TEST_F(KeyRecording, StartAndStopSaveTheNextFreeNumberInTheMadeFolder) {
    passes(2);
    host::toggleKeyRecording();
    EXPECT_TRUE(host::keyRecording());
    std::filesystem::create_directories(folder());
    std::ofstream(folder() + "/ripplex-0001.gif") << "mine";
    passes(3);
    host::toggleKeyRecording();
    EXPECT_FALSE(host::keyRecording());
    EXPECT_EQ(host::currentNotice(), "ripplex-0002.gif saved in " + folder());
    GifMovie movie;
    std::string why;
    ASSERT_TRUE(readGif(folder() + "/ripplex-0002.gif", movie, why)) << why;
    // Unpaced passes are too short to be frames of their own: the last picture is the screen's.
    ASSERT_FALSE(movie.frames.empty());
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.frames.back().rgb[1 * 3 + 1], 170); // index 2, the BIOS palette's green
    std::ifstream mine(folder() + "/ripplex-0001.gif");
    std::string text;
    std::getline(mine, text);
    EXPECT_EQ(text, "mine");

    // Again (a start within the pause after the last is ignored), then the exit saves what runs;
    // nothing else is left in the folder.
    host::toggleKeyRecording();
    EXPECT_FALSE(host::keyRecording());
    std::this_thread::sleep_for(std::chrono::milliseconds(host::PICTURE_KEY_PAUSE_MS));
    host::toggleKeyRecording();
    EXPECT_TRUE(host::keyRecording());
    passes(2);
    EXPECT_TRUE(host::finishRecordings());
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"ripplex-0001.gif", "ripplex-0002.gif", "ripplex-0003.gif"}));
}

TEST_F(KeyRecording, TheSettingsRecordingIsLeftAlone) {
    host::startRecording(dir.file("asked.gif"), 100, false);
    passes(2);
    host::toggleKeyRecording();
    EXPECT_FALSE(host::keyRecording());
    EXPECT_TRUE(host::recording());
    EXPECT_TRUE(host::finishRecordings());
    EXPECT_TRUE(std::filesystem::exists(dir.file("asked.gif")));
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(KeyRecording, AFolderThatCannotBeMadeIsOneLineAndStatus3) {
    std::ofstream(dir.file("Pictures")) << "a file";
    EXPECT_EXIT(
        {
            host::toggleKeyRecording();
            pcExit(1);
        },
        ::testing::ExitedWithCode(3), "^ripplex: cannot record: cannot make [^\n]+\n$");
}

// A folder no file can be made in (procfs's, for any user) is said when the key is pressed, not
// after the whole recording has been taken.
TEST_F(KeyRecording, AFolderNoFileCanBeMadeInIsSaidAtTheStart) {
    host::setPicturesFolder("/proc/self");
    testing::internal::CaptureStderr();
    host::toggleKeyRecording();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(host::keyRecording());
    EXPECT_EQ(said.rfind("ripplex: cannot record: \"/proc/self\": ", 0), 0u) << said;
    EXPECT_EQ(host::currentNotice().rfind("cannot record: ", 0), 0u) << host::currentNotice();
}

// A held key's repeats, or a storm of presses from a viewer: one screenshot, and one recording
// started, in a quarter of a second.
TEST_F(KeyRecording, AStormOfKeysMakesOneFileAQuarterSecond) {
    struct Case {
        const char* label;
        std::function<void()> press;
        const char* suffix;
    };
    const Case cases[] = {
        {"screenshot", [] { host::takeScreenshot(); }, ".png"},
        {"recording", [this] { host::toggleKeyRecording(), passes(1); }, ".gif"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < 20; ++i) {
            c.press();
        }
        host::finishRecordings();
        testing::internal::GetCapturedStderr();
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            if (entry.path().extension() == std::string(c.suffix).substr(1).insert(0, ".")) {
                names.insert(entry.path().filename().string());
            }
        }
        EXPECT_EQ(names, (std::set<std::string>{host::numberedName(1, c.suffix)})) << c.label;
        std::this_thread::sleep_for(std::chrono::milliseconds(host::PICTURE_KEY_PAUSE_MS));
        c.press();
        host::finishRecordings();
        EXPECT_TRUE(std::filesystem::exists(folder() + "/" + host::numberedName(2, c.suffix)))
            << c.label << ", a quarter of a second later";
    }
}

// With every number taken a recording by key is refused at its start, as a screenshot is: both
// say where.
TEST_F(KeyRecording, NoFreeNumberIsSaidAtTheStart) {
    std::filesystem::create_directories(folder());
    struct Case {
        const char* suffix;
        std::function<void()> press;
        std::string said;
    };
    const Case cases[] = {
        {".gif", [] { host::toggleKeyRecording(); }, "cannot record: "},
        {".png", [] { host::takeScreenshot(); }, "cannot write screenshot: "},
    };
    for (const Case& c : cases) {
        for (int number = 1; number <= host::MAX_NUMBERED; ++number) {
            std::ofstream(folder() + "/" + host::numberedName(number, c.suffix));
        }
        testing::internal::CaptureStderr();
        c.press();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ripplex: " + c.said + "ripplex-0001" + c.suffix + " to ripplex-9999" + c.suffix +
                      " are all taken in \"" + folder() + "\"\n");
        EXPECT_FALSE(host::keyRecording());
    }
}

// A recording by key that stops at its limit or cannot be written is named as it was saved, or
// as it would have been: never by a file of the program's own.
TEST_F(KeyRecording, ItsMessagesNameTheRecordingsOwnName) {
    const std::string name = folder() + "/ripplex-0001.gif";
    struct Case {
        const char* label;
        std::function<void()> limit;
        std::string said;
        std::string notice; // what the display shows
    };
    const Case cases[] = {
        {"the frame limit", [] { host::setKeyRecordingOptions(2, false); },
         "ripplex: recording " + name + "\nripplex: recording \"" + name +
             "\" stopped at 2 frames (RIPPLEX_RECORD_FRAMES)\n",
         "ripplex-0001.gif saved (stopped at 2 frames) in " + folder()},
        {"a file-size limit",
         [] {
             const rlimit small{4096, 4096};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         "ripplex: cannot write recording \"" + name + "\": File too large\n",
         "cannot write recording: File too large"},
    };
    for (const Case& c : cases) {
        auto record = [&] {
            host::setMachineSpeed(50); // each pass 2 cs: a frame of its own
            c.limit();
            host::toggleKeyRecording();
            for (int i = 0; i < 5; ++i) {
                for (std::size_t at = 0; at < PC_FRAME_BYTES; ++at) {
                    pcFrameMemory()[at] = static_cast<std::uint8_t>(at * 7 + i * 31);
                }
                pcKeyWaiting();
            }
            // What stopping it says, compared here: the death test's own reading of standard
            // error takes it whole.
            const std::string log = dir.file("said.txt");
            std::fflush(stderr);
            const int saved = dup(2);
            dup2(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            host::toggleKeyRecording();
            std::fflush(stderr);
            dup2(saved, 2);
            std::ifstream in(log);
            const std::string said((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            std::fputs(said.c_str(), stderr);
            const std::string notice = host::currentNotice();
            std::fprintf(stderr, "notice: %s\n", notice.c_str());
            std::_Exit(said == c.said && notice == c.notice ? 0 : 1);
        };
        std::filesystem::remove_all(folder());
        EXPECT_EXIT(record(), ::testing::ExitedWithCode(0), "") << c.label;
    }
}

} // namespace
