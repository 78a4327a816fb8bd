// What the displays are told: saved names first, failures as standard error has them, the
// pause and the recording while they last, and a display told only when the text changes.
#include "host/display/display.h"
#include "host/display/notices.h"
#include "host/media/gif_recorder.h"
#include "host/media/key_recording.h"
#include "host/media/pictures_folder.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Notices = FreshMachine;

TEST_F(Notices, SavedNamesComeFirstAndStandardErrorIsAsBefore) {
    struct Case {
        const char* kind;
        const char* path;
        const char* second;
        std::uint32_t stoppedAt;
        const char* shown;
        const char* standardError;
    };
    const Case cases[] = {
        {"screenshot", "/home/u/Pictures/ripplex-0001.png", "", 0,
         "ripplex-0001.png saved in /home/u/Pictures",
         "ripplex: screenshot /home/u/Pictures/ripplex-0001.png\n"},
        {"screenshot", "/p/ripplex-0002.png", "/p/ripplex-0002-view.png", 0,
         "ripplex-0002.png and ripplex-0002-view.png saved in /p",
         "ripplex: screenshot /p/ripplex-0002.png and /p/ripplex-0002-view.png\n"},
        {"recording", "/p/ripplex-0003.gif", "", 1000,
         "ripplex-0003.gif saved (stopped at 1000 frames) in /p",
         "ripplex: recording /p/ripplex-0003.gif\n"},
        {"screenshot", "/ripplex-0004.png", "", 0, "ripplex-0004.png saved in /",
         "ripplex: screenshot /ripplex-0004.png\n"},
        // Names as standard error has them: nothing in them can act on a terminal.
        {"screenshot", "/p/caf\xc3\xa9\x1b[2J/ripplex-0005.png", "", 0,
         "ripplex-0005.png saved in /p/caf\\xc3\\xa9\\x1b[2J",
         "ripplex: screenshot /p/caf\\xc3\\xa9\\x1b[2J/ripplex-0005.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        testing::internal::CaptureStderr();
        host::noteSaved(c.kind, c.path, c.second, c.stoppedAt);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.standardError);
        EXPECT_EQ(host::currentNotice(), c.shown);
    }
    testing::internal::CaptureStderr();
    host::noteFailure("cannot write screenshot: No space left on device");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ripplex: cannot write screenshot: No space left on device\n");
    EXPECT_EQ(host::currentNotice(), "cannot write screenshot: No space left on device");
    // A message quoted as standard error has it keeps its quotes; a stray byte is escaped.
    testing::internal::CaptureStderr();
    host::noteFailure("cannot record: \"/p/a file\" is not a folder\x07");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(host::currentNotice(), "cannot record: \"/p/a file\" is not a folder\\x07");
}

// The space bar the program reads pauses and resumes; the scan code of an extended key that
// is the space bar's byte (0x20, D's) does not.
TEST_F(Notices, PauseFollowsTheSpaceBarTheProgramReads) {
    EXPECT_EQ(host::currentNotice(), "");
    pc::typeKey(' ');
    pcKeyWaiting();
    pcReadKey();
    EXPECT_EQ(host::currentNotice(), "paused");
    pc::typeKey(0);
    pc::typeKey(0x20); // D's scan code
    pcKeyWaiting();
    ASSERT_EQ(pcReadKey(), 0);
    pcKeyWaiting(); // the scan code's test, as the event loop makes it
    ASSERT_EQ(pcReadKey(), ' ');
    EXPECT_EQ(host::currentNotice(), "paused");
    pc::typeKey(' ');
    pcKeyWaiting();
    pcReadKey();
    EXPECT_EQ(host::currentNotice(), "");
}

TEST_F(Notices, ARecordingIsMarkedWithItsFramesAndItsLimit) {
    ScratchDir dir;
    pcSetVideoMode(PC_MODE_13H);
    host::startRecording(dir.file("asked.gif"), 1, false);
    EXPECT_EQ(host::currentNotice(), "REC 0");
    pcKeyWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // past a delay and a recount
    pcFrameMemory()[0] = 1;
    pcKeyWaiting(); // one frame kept, the limit reached
    EXPECT_EQ(host::currentNotice(), "REC 1 (limit)");
    pc::typeKey(' ');
    pcKeyWaiting();
    pcReadKey();
    EXPECT_EQ(host::currentNotice(), "paused, REC 1 (limit)");
}

// Stopped by the key after its limit, a recording is named by its saved name.
TEST_F(Notices, AKeyRecordingStoppedAtItsLimitIsNamedBySavedName) {
    ScratchDir dir;
    host::setPicturesFolder(dir.file("Pictures"));
    host::setKeyRecordingOptions(1, false);
    pcSetVideoMode(PC_MODE_13H);
    testing::internal::CaptureStderr();
    host::toggleKeyRecording();
    pcKeyWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pcFrameMemory()[0] = 1;
    pcKeyWaiting();
    host::toggleKeyRecording();
    testing::internal::GetCapturedStderr();
    host::setPicturesFolder("");
    EXPECT_EQ(host::currentNotice(),
              "ripplex-0001.gif saved (stopped at 1 frames) in " + dir.file("Pictures"));
}

class ToldDisplay : public host::Display {
  public:
    explicit ToldDisplay(std::vector<std::string>* told) : told_(told) {}
    void showNotice(const std::string& text) override { told_->push_back(text); }

  private:
    std::vector<std::string>* told_;
};

TEST_F(Notices, TheDisplayIsToldOnlyWhenTheTextChanges) {
    std::vector<std::string> told;
    host::setDisplay(std::make_unique<ToldDisplay>(&told));
    pcKeyWaiting();
    pc::typeKey(' ');
    pcKeyWaiting();
    pcReadKey();
    pcKeyWaiting();
    pcKeyWaiting();
    testing::internal::CaptureStderr();
    host::noteFailure("cannot record: Permission denied");
    testing::internal::GetCapturedStderr();
    pcKeyWaiting();
    pcKeyWaiting();
    EXPECT_EQ(told, (std::vector<std::string>{"paused", "cannot record: Permission denied"}));
}

} // namespace
