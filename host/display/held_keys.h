// Host keys as presses, for the displays that cannot tell a held key's repeats from presses
// (the terminal sends a held key's sequence again and again; a page's client may send anything).
// The window ignores its repeats; these take a host key that comes again within HELD_KEY_GAP of
// its last coming as the same key held, however long it is held.
#pragma once

#include "host/display/display.h"

#include <chrono>
#include <map>

namespace host {

// Above the longest usual delay before a held key repeats (X's default is 660 ms, desktops set
// 250 to 600 ms) and far above the time between repeats (30 to 50 ms).
constexpr auto HELD_KEY_GAP = std::chrono::milliseconds(700);

class HeldKeys {
  public:
    // Whether key, come at now, is a new press; false for the same key still held.
    bool press(HostKey key, std::chrono::steady_clock::time_point now);

  private:
    std::map<HostKey, std::chrono::steady_clock::time_point> last_;
};

} // namespace host
