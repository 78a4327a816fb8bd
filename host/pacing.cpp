/*
 * Holds the callers of pacePass to a set rate by sleeping until a deadline that moves on by one
 * slot a pass. The functions share one state, which setting the speed or resetting replaces whole.
 */
#include "host/pacing.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Pacing {
    std::uint32_t passesPerSecond = 0;
    Clock::time_point nextPass{};
    bool started = false;
    std::uint64_t passes = 0;
};

Pacing pacing;

} // namespace

namespace host {

void setMachineSpeed(std::uint32_t passesPerSecond) {
    pacing = Pacing{};
    pacing.passesPerSecond = passesPerSecond;
}

std::uint32_t machineSpeed() {
    return pacing.passesPerSecond;
}

void pacePass() {
    ++pacing.passes;
    if (pacing.passesPerSecond == 0) {
        return;
    }
    const auto slot = std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(1'000'000'000 / pacing.passesPerSecond));
    const Clock::time_point now = Clock::now();
    // At 50 passes a second a slot is 20 ms: a pass 15 ms late keeps the schedule, one 25 ms late
    // restarts it.
    if (!pacing.started || now > pacing.nextPass + slot) {
        pacing.started = true;
        pacing.nextPass = now + slot;
        return;
    }
    if (now < pacing.nextPass) {
        std::this_thread::sleep_until(pacing.nextPass);
    }
    // Counted from the deadline, not from now, so late wake-ups do not add up.
    pacing.nextPass += slot;
}

std::uint64_t pacedPasses() {
    return pacing.passes;
}

void resetPacing() {
    // The speed returns to 0 too, so later passes run unpaced.
    pacing = Pacing{};
}

} // namespace host
