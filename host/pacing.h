// The emulated machine's speed: passes of the program's key-waiting test per second.
#pragma once

#include <cstdint>

namespace host {

constexpr std::uint32_t DEFAULT_DISPLAY_FPS = 30; // on the window and terminal displays
constexpr std::uint32_t MAX_FPS = 1000;

// 0: as fast as the host runs.
void setMachineSpeed(std::uint32_t passesPerSecond);
std::uint32_t machineSpeed();

// Called at each key-waiting test: waits until the pass's time slot has come. A machine that
// has fallen behind by more than one slot starts afresh instead of racing to catch up.
void pacePass();
// The passes pacePass has seen since the speed was set or reset, paced or not.
std::uint64_t pacedPasses();

void resetPacing();

} // namespace host
