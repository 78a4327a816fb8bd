// The process's signal handling: SIGINT, SIGTERM, SIGHUP and SIGQUIT are noted for the program
// to end by (with status 128 + the signal number); the other ending signals, and a second one,
// end the process at once after the clean-up registered here.
#pragma once

namespace process {

// The handlers only note the signal; the program acts on it where it polls (the PC's break
// check: key tests, key waits, DAC index writes). A second signal while the first is pending or the
// program is ending ends the process at once. The other signals whose default action ends the
// process (SIGUSR1, SIGALRM, SIGXCPU, the real-time signals...), where that default is still in
// place, keep it but first run the emergency restoration and remove the kill-cleanup files.
void installSignalHandlers();

// The ending signal noted (SIGINT, SIGTERM, SIGHUP or SIGQUIT); 0 while none has arrived.
int endingSignal();

// Whether the program has begun to end (its exit has started); from then on an ending signal
// ends the process at once. Marked once by the program's exit.
bool programEnding();
void markProgramEnding();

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

} // namespace process
