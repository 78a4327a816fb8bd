// The terminal session behind the terminal display: raw mode on the alternate screen, the
// program's output held back meanwhile, and the job-control signals that give the terminal back
// and take it again. Its state lives where a signal handler can reach it.
#pragma once

#include <cstddef>
#include <string>
#include <termios.h>

namespace host {

// The terminal as standard output has it, opened afresh so that its writes do not block (the
// shell's open file keeps its own flags): a terminal that stops reading must not stop the
// program. A blocking duplicate of standard output where the terminal cannot be opened again.
// Never one of the standard descriptors, which the display redirects.
int openTerminalForDrawing();

// The session draws on terminalFd; saved are the terminal's settings to give back; clear
// erases what a graphics protocol drew (empty for none), sent before the screen is left.
void prepareTerminalSession(int terminalFd, const termios& saved, const std::string& clear);
// The display that drew on terminalFd is gone: the session is left if it draws there, and
// terminalFd is closed.
void endTerminalSession(int terminalFd);

// Raw mode, the alternate screen, the output held and the signal handlers set; nothing when
// already in it.
void enterTerminalSession();
// The terminal given back as it was, the held output printed, the handlers as they were.
void leaveTerminalSession();
bool terminalSessionActive();

// The descriptor the session draws on.
int sessionTerminal();
// Writes all of it to the terminal, waiting a short while for one that takes nothing.
void writeToTerminal(const char* data, std::size_t size);
// The terminal took some of a write: later writes wait for it again.
void terminalTookOutput();
// Whether the terminal must be drawn all again (it was taken again after a stop, or the
// display asked for it); the question clears it.
bool takeRedraw();
void askRedraw();
// Whether a graphics protocol's pictures are erased before the screen is left.
bool picturesToClear();

} // namespace host
