// What the PC's own files share with each other; not part of any module's contract.
#pragma once

#include "pc/machine.h"

#include <string_view>

namespace pc {

// The listener registered with setMachineEvents, or one that does nothing.
MachineEvents& machineEvents();

// Ends the program through pcExit when SIGINT or SIGTERM has arrived, unless it is already
// ending. Called where the program polls: key tests, key waits, DAC index writes.
void honourSignals();
// True from the first pcExit on; a second signal then ends the process at once.
bool exiting();
void markExiting();
// True once a signal that ends the program has arrived: the end's status is then 128 + N.
bool endingBySignal();

// The text of pcPrintf, handed to the current sink.
void writeOutput(std::string_view text);

// Power-on state of each part of the machine.
void resetVideo();
void resetKeyboard();
void resetRuntime();
void resetHeap();
void resetOutput();

} // namespace pc
