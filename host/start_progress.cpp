#include "host/start_progress.h"

#include "host/display/display.h"
#include "host/terminal_kind.h"
#include "pc/machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto QUIET_START = std::chrono::seconds(1);
constexpr auto INTERVAL = std::chrono::milliseconds(250);

struct Progress {
    Clock::time_point start = Clock::now();
    // The clock's epoch stands for never shown; endProgress tests for it to leave the display
    // alone after a quick start.
    Clock::time_point lastShown{};
    bool over = false;
    bool showing = false;   // inside a showing: a break check the display makes is no point
    bool lineShown = false; // a line on standard error waits to be cleared
    std::uint64_t residentAtFirst = 0;
    bool haveFirst = false;
    bool toStandardError = false;
};

Progress progress;

// The process's resident memory, from /proc/self/statm; 0 when it cannot be read.
std::uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) {
        return 0;
    }
    // statm counts in pages, and its second field is the resident set.
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Whether a line of this many characters fits on standard error's terminal with the cursor after
// it: one that wraps could not be drawn over.
bool fitsOnStandardError(std::size_t characters) {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > characters;
}

} // namespace

namespace host {

std::string describeProgress(const StartProgress& p) {
    char text[96];
    const int seconds = static_cast<int>(p.seconds);
    if (p.askedBytes == 0) {
        std::snprintf(text, sizeof text, "working, %d s", seconds);
        return text;
    }
    double share = static_cast<double>(p.filledBytes) / static_cast<double>(p.askedBytes);
    // Resident growth takes in more than heap blocks, so the share can pass 1. The cap keeps the
    // text from claiming completion: 3.9 GiB filled of 3.6 asked reads 99%.
    share = share < 0 ? 0 : share > 0.99 ? 0.99 : share;
    const double gib = static_cast<double>(p.askedBytes) / (1u << 30);
    if (gib >= 1) {
        std::snprintf(text, sizeof text, "working: %d%% of %.1f GiB, %d s",
                      static_cast<int>(share * 100), gib, seconds);
    } else {
        std::snprintf(text, sizeof text, "working: %d%% of %.0f MiB, %d s",
                      static_cast<int>(share * 100), gib * 1024, seconds);
    }
    return text;
}

void startProgressClock(bool toStandardError) {
    progress = Progress{};
    // The line is drawn over itself with a carriage return and ESC [ K, which a terminal that
    // cannot place the cursor (TERM=dumb) prints instead.
    progress.toStandardError = toStandardError && terminalPlacesCursor(std::getenv("TERM"));
}

void progressPoint() {
    if (progress.over || progress.showing) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (!progress.haveFirst) {
        // The work has begun: what is resident now was filled before it.
        progress.haveFirst = true;
        progress.residentAtFirst = residentBytes();
    }
    if (now - progress.start < QUIET_START || now - progress.lastShown < INTERVAL) {
        return;
    }
    progress.lastShown = now;
    progress.showing = true;
    const std::uint64_t resident = residentBytes();
    StartProgress p;
    p.seconds = std::chrono::duration<double>(now - progress.start).count();
    p.askedBytes = pc::memoryInUse();
    p.filledBytes = resident > progress.residentAtFirst ? resident - progress.residentAtFirst : 0;
    const std::string text = describeProgress(p);
    Display* display = currentDisplay();
    if (display != nullptr) {
        display->showProgress(text);
    }
    if (progress.toStandardError && (display == nullptr || !display->ownsTerminal())) {
        const std::string line = "ripplex: " + text;
        if (fitsOnStandardError(line.size())) {
            std::fprintf(stderr, "\r%s\033[K", line.c_str());
            progress.lineShown = true;
        } else if (progress.lineShown) {
            std::fputs("\r\033[K", stderr); // made narrower since: the line goes
            progress.lineShown = false;
        }
        std::fflush(stderr);
    }
    progress.showing = false;
}

void endProgress() {
    if (progress.over) {
        return;
    }
    progress.over = true;
    if (progress.lastShown == Clock::time_point{}) {
        return; // never shown
    }
    if (Display* display = currentDisplay()) {
        display->showProgress("");
    }
    if (progress.lineShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

} // namespace host
