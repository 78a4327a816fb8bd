// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program through pcExit with status 128 + the
// signal number.
#pragma once

namespace pc {

// The handlers only note the signal; the program acts on it where it polls (key tests, key
// waits, DAC index writes). A second signal while the first is pending or the program is ending
// ends the process at once. The other signals whose default action ends the process (SIGUSR1,
// SIGALRM, SIGXCPU, the real-time signals...), where that default is still in place, keep it
// but first run the emergency restoration and remove the kill-cleanup files.
void installSignalHandlers();

// Files that an immediate end by a second signal removes (temporary and staging files), held
// as a stack: each push is undone by one pop, the most recent first. A path too long to hold,
// or pushed beyond the few places there are, is not removed but still takes its pop.
void pushKillCleanup(const char* path);
void popKillCleanup();

// An async-signal-safe routine that a first signal runs once noted, to free the program from a
// wait it could not otherwise leave (the window's X connection to a server that has stopped
// answering); null for none.
void setSignalWake(void (*wake)());

// An async-signal-safe routine that an immediate end by a second signal runs first (the
// terminal display's restoration); null for none.
void setEmergencyRestore(void (*restore)());

} // namespace pc
