// The machine as a whole: the listener of its events and its power-on state.
#include "private/pc_parts.h"

namespace {
pc::MachineEvents noListener;
pc::MachineEvents* listener = &noListener;
} // namespace

namespace pc {

void setMachineEvents(MachineEvents* events) {
    listener = events != nullptr ? events : &noListener;
}

MachineEvents& machineEvents() {
    return *listener;
}

void resetMachine() {
    listener->machineReset();
    resetVideo();
    resetKeyboard();
    resetRuntime();
    resetHeap();
    resetOutput();
}

} // namespace pc
