// What the host does on each of the PC's events, and in which order: the one place that says it.
#include "host/host_events.h"

#include "host/display/display.h"
#include "host/display/notices.h"
#include "host/exit_hints.h"
#include "host/key_script/key_log.h"
#include "host/media/capture.h"
#include "host/media/gif_recorder.h"
#include "host/media/key_recording.h"
#include "host/media/screenshot.h"
#include "host/pacing.h"
#include "host/program_pause.h"
#include "host/start_progress.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "process/signals.h"

#include <cstdio>

namespace {

class HostEvents final : public pc::MachineEvents {
  public:
    // A new pass takes its pacing slot before the display is polled, and is recorded after the
    // poll; the test for an extended key's scan code is neither paced nor recorded. An ending
    // the display reports (its window closed) starts after the call that reported it.
    void keyTest(bool newPass) override {
        host::endProgress();
        if (newPass) {
            host::pacePass();
        }
        host::watchKeyTest(newPass);
        if (host::Display* display = host::currentDisplay()) {
            display->poll();
            host::endAsTheDisplayReported();
            host::updateDisplayNotice();
        }
        if (newPass) {
            host::recordPass();
        }
    }

    void breakCheck() override {
        host::progressPoint();
        host::endAsTheDisplayReported();
    }
    void keyAnswered(bool waiting) override { host::logKeyAnswer(waiting); }
    void keyRead(std::uint8_t byte) override {
        host::logKeyRead(byte);
        host::watchKeyRead(byte);
    }

    // Once the program is ending, the display is left as it is until it is shut down, whole and
    // once, at exitEnding (text mode coming back in the exit handlers closes nothing before).
    void videoModeChanged(int mode) override {
        if (process::programEnding()) {
            return;
        }
        if (host::Display* display = host::currentDisplay()) {
            display->videoModeChanged(mode);
            host::endAsTheDisplayReported();
        }
    }

    // At exit: the progress line cleared (a signal can end the start-up), the capture of the
    // screen as the program left it (mode 13h only), then the recording's last frame and file,
    // then the key log; the program's exit handlers run next; then the display is restored
    // (exitEnding).
    void exitStarting() override {
        host::endProgress();
        if (pcVideoMode() == PC_MODE_13H) {
            host::writeCapture();
        }
        host::finishRecordings();
        host::writeKeyLog();
    }

    // The display gives the terminal back (and the output it held) before the hints follow.
    void exitEnding() override {
        host::shutDownDisplay();
        host::printExitHints(stderr);
    }

    void machineReset() override {
        host::setDisplay(nullptr);
        host::resetCapture();
        host::resetPacing();
        host::resetKeyRecording();
        host::resetRecording();
        host::resetPictureKeys();
        host::resetKeyLog();
        host::resetNotices();
        host::resetProgramPause();
        host::setAspectCorrection(false);
    }
};

HostEvents hostEvents;

} // namespace

namespace host {

void attachHost() {
    setMachineEvents(&hostEvents);
}

} // namespace host
