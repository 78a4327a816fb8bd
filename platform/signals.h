// SIGINT, SIGTERM and SIGHUP end the program through pcExit with status 128 + the signal number.
#pragma once

namespace pc {

// The handlers only note the signal; the program acts on it where it polls (key tests, key
// waits, DAC index writes). A second signal while the first is pending or the program is ending
// ends the process at once.
void installSignalHandlers();

// A file that an immediate end by a second signal removes (the capture's temporary file).
void setKillCleanup(const char* path);
void clearKillCleanup();

// An async-signal-safe routine that an immediate end by a second signal runs first (the
// terminal display's restoration); null for none.
void setEmergencyRestore(void (*restore)());

} // namespace pc
