// The host attached to the emulated PC: what runs on each of the PC's events.
#pragma once

namespace host {

// Registers the host as the listener of the PC's events (pc::setMachineEvents). Start-up does
// it before the program runs; test programs do it before their tests.
void attachHost();

} // namespace host
