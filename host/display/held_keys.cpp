#include "host/display/held_keys.h"

namespace host {

bool HeldKeys::press(HostKey key, std::chrono::steady_clock::time_point now) {
    const auto [at, first] = last_.try_emplace(key, now);
    const bool pressed = first || now - at->second >= HELD_KEY_GAP;
    at->second = now;
    return pressed;
}

} // namespace host
