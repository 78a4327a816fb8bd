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
// True once a signal that ends the program has arrived: the end's status is then 128 + N.
bool endingBySignal();

// A capture, recording or screenshot that was asked for could not be written: the program's own
// status at exit becomes FILE_FAILED_STATUS (a signal's status stays).
constexpr int FILE_FAILED_STATUS = 3;
void noteFileFailure();
bool fileFailed();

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
