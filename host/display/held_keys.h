// Host keys as presses, for the displays that cannot tell a held key's repeats from presses
// (the terminal sends a held key's sequence again and again; a page's client may send anything).
// The window ignores its repeats; these tell them by their timing. A key that comes after a
// quiet HELD_KEY_GAP is a press at once. One that comes again within that gap may be pressed
// again or held down (its first repeat, after the keyboard's delay): it is a press when nothing
// follows it within REPEAT_GAP, and the key is held when something does, until it is quiet again.
// So a held key is one press however long it is held, and a key pressed twice quickly is two
// (the second REPEAT_GAP late).
#pragma once

#include "host/display/display.h"

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace host {

// Above the longest usual delay before a held key repeats (X's default is 660 ms, desktops set
// 250 to 600 ms); and above the time between repeats (30 to 100 ms), with room for a link's jitter.
constexpr auto HELD_KEY_GAP = std::chrono::milliseconds(700);
constexpr auto REPEAT_GAP = std::chrono::milliseconds(150);

class HeldKeys {
  public:
    using Time = std::chrono::steady_clock::time_point;

    // Key came at now: adds to presses the presses to act on now, in order (those settled
    // before it, then it when it is one).
    void arrive(HostKey key, Time now, std::vector<HostKey>& presses);
    // Adds to presses the second comings that nothing followed within REPEAT_GAP.
    void settle(Time now, std::vector<HostKey>& presses);
    // When settle next has a press to give; none when nothing waits.
    std::optional<Time> nextSettling() const;

  private:
    struct Key {
        Time last;                   // its last coming
        std::optional<Time> pending; // a second coming, a press unless something follows
        bool held = false;           // repeats until it is quiet again
    };
    std::map<HostKey, Key> keys_;
};

} // namespace host
