// Feedback while the program works before its first key test (building a large mesh can take
// seconds): after a second, how far it has got, a few times a second, until the first key test.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// How far the start-up has got: the memory the program has filled of what it asked for (pages
// made resident since the work began, against the machine's memory in use), and for how long.
struct StartProgress {
    double seconds = 0;
    std::uint64_t filledBytes = 0;
    std::uint64_t askedBytes = 0;
};

// "working: 45% of 3.6 GiB, 4 s" (without the share while nothing was asked for).
std::string describeProgress(const StartProgress& progress);

// The start of the run (the clock the second is counted from); toStandardError when standard
// error is a terminal (the line is shown there only where TERM can place the cursor, and only
// while the terminal is wider than the line).
void startProgressClock(bool toStandardError);

// At each break check the program makes: past the first second of a start-up, at most every
// quarter second, shows the progress: on the display, and on standard error unless the display
// holds the terminal.
void progressPoint();

// At the first key test, or at an exit before it: the start-up is over; the line on standard
// error is cleared.
void endProgress();

} // namespace host
