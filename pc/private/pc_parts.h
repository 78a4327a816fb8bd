// What the PC's own files share with each other; not part of any module's contract.
#pragma once

#include "pc/machine.h"

#include <string_view>

namespace pc {

// The listener registered with setMachineEvents, or one that does nothing.
MachineEvents& machineEvents();

// The break check: ends the program through pcExit with status 128 + N once an ending signal N
// has arrived, unless it is already ending. Called where the program polls: key tests, key
// waits, DAC index writes.
void honourSignals();

// The text of pcPrintf, handed to the current sink.
void writeOutput(std::string_view text);

// Power-on state of each part of the machine.
void resetVideo();
void resetKeyboard();
void resetRuntime();
void resetHeap();
void resetOutput();

} // namespace pc
