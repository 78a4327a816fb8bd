// What the platform's own files share with each other; not part of any module's contract.
#pragma once

#include "machine.h"

#include <string_view>

namespace pc {

// The display set with setDisplay, or null when headless.
Display* currentDisplay();

// Ends the program through pcExit when SIGINT or SIGTERM has arrived, unless it is already
// ending. Called where the program polls: key tests, key waits, DAC index writes.
void honourSignals();
// True from the first pcExit on; a second signal then ends the process at once.
bool exiting();
void markExiting();

// Tells the display, if any, to shut down; at most once.
void shutDownDisplay();

// The text of pcPrintf, handed to the current sink.
void writeOutput(std::string_view text);

// Writes the screen to the capture path, if one is set, reporting a failure on standard error.
void writeCapture();

// Power-on state of each part of the machine.
void resetVideo();
void resetKeyboard();
void resetRuntime();
void resetHeap();
void resetOutput();
void resetCapture();

} // namespace pc
