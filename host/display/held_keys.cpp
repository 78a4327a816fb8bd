/*
 * Sorts key comings into presses and repeats with one timing record per key; a doubtful second
 * coming waits there until settle releases it or another coming cancels it.
 */
#include "host/display/held_keys.h"

namespace host {

void HeldKeys::arrive(HostKey key, Time now, std::vector<HostKey>& presses) {
    // Must run first: with comings at 0, 300 and 500 ms, the one at 300 becomes a press here,
    // before the third could cancel it.
    settle(now, presses);
    const auto [at, first] = keys_.try_emplace(key);
    Key& state = at->second;
    if (first || now - state.last >= HELD_KEY_GAP) {
        state = Key{now, std::nullopt, false};
        presses.push_back(key);
        return;
    }
    state.last = now;
    if (state.held) {
        return;
    }
    if (state.pending) { // came again at once: held down, and its second coming a repeat
        state.pending.reset();
        state.held = true;
        return;
    }
    state.pending = now;
}

void HeldKeys::settle(Time now, std::vector<HostKey>& presses) {
    for (auto& [key, state] : keys_) {
        if (state.pending && now - *state.pending >= REPEAT_GAP) {
            state.pending.reset();
            presses.push_back(key);
        }
    }
}

std::optional<HeldKeys::Time> HeldKeys::nextSettling() const {
    std::optional<Time> next;
    for (const auto& [key, state] : keys_) {
        if (state.pending && (!next || *state.pending + REPEAT_GAP < *next)) {
            // Settle compares with >=, so a call at exactly this time gives the press.
            next = *state.pending + REPEAT_GAP;
        }
    }
    return next;
}

} // namespace host
