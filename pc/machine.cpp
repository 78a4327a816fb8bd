// The machine as a whole: the listener of its events and its power-on state.
#include "pc/private/pc_parts.h"
#include "process/background_work.h"

namespace {
pc::MachineEvents noListener;
pc::MachineEvents* listener = &noListener;
bool fileFailure = false;
} // namespace

namespace pc {

void setMachineEvents(MachineEvents* events) {
    listener = events != nullptr ? events : &noListener;
}

MachineEvents& machineEvents() {
    return *listener;
}

void noteFileFailure() {
    fileFailure = true;
}

bool fileFailed() {
    return fileFailure;
}

void resetMachine() {
    process::settleBackgroundWork();
    listener->machineReset();
    fileFailure = false;
    resetVideo();
    resetKeyboard();
    resetRuntime();
    resetHeap();
    resetOutput();
}

} // namespace pc
