// The host's start of the emulated PC, up to the program's entry.
#pragma once

namespace host {

// Settings (a bad one prints its line on standard error and ends with status 2), machine
// set-up, signal handlers, then pcExit(entry(argc, argv)).
[[noreturn]] void startUp(int argc, char** argv, int (*entry)(int, char**));

} // namespace host
