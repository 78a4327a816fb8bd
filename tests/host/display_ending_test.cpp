// The one way out of a display: it reports an ending, the host ends the program after the call,
// and at exit the display is shut down once, whole, with no mode change told before.
#include "host/display/display.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/fresh_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using DisplayEnding = FreshMachine;

// Says on standard error what it is told; reports an ending with its status when asked to.
class TellingDisplay : public host::Display {
  public:
    std::optional<int> endAtPoll;
    std::optional<int> endAtMode;
    void videoModeChanged(int mode) override {
        std::fprintf(stderr, "[mode %d]", mode);
        if (endAtMode) {
            reportEnding(*endAtMode);
        }
    }
    void poll() override {
        std::fputs("[poll]", stderr);
        if (endAtPoll) {
            reportEnding(*endAtPoll);
            reportEnding(*endAtPoll + 1); // the first report counts
        }
    }
    void shutdown() override { std::fputs("[shutdown]", stderr); }
};

void textModeAgain() {
    pcSetVideoMode(PC_MODE_TEXT);
}

TEST_F(DisplayEnding, APollThatReportsAnEndingEndsTheProgramAfterIt) {
    EXPECT_EXIT(
        {
            auto display = std::make_unique<TellingDisplay>();
            display->endAtPoll = 5;
            host::setDisplay(std::move(display));
            pcAtExit(textModeAgain);
            pcSetVideoMode(PC_MODE_13H);
            pcKeyWaiting();
            std::fputs("[not reached]", stderr);
        },
        ::testing::ExitedWithCode(5), "^\\[mode 19\\]\\[poll\\]\\[shutdown\\]$");
}

TEST_F(DisplayEnding, AModeChangeThatReportsAnEndingEndsTheProgramThere) {
    EXPECT_EXIT(
        {
            auto display = std::make_unique<TellingDisplay>();
            display->endAtMode = 1;
            host::setDisplay(std::move(display));
            pcSetVideoMode(PC_MODE_13H);
            std::fputs("[not reached]", stderr);
        },
        ::testing::ExitedWithCode(1), "^\\[mode 19\\]\\[shutdown\\]$");
}

// Text mode set again by an exit handler is not passed on: the shutdown that follows does it all.
TEST_F(DisplayEnding, AtExitTheDisplayIsShutDownOnceAndToldNoModeChange) {
    EXPECT_EXIT(
        {
            host::setDisplay(std::make_unique<TellingDisplay>());
            pcAtExit(textModeAgain);
            pcSetVideoMode(PC_MODE_13H);
            pcKeyWaiting();
            pcExit(2);
        },
        ::testing::ExitedWithCode(2), "^\\[mode 19\\]\\[poll\\]\\[shutdown\\]$");
}

} // namespace
