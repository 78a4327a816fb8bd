// A held host key, which the terminal and a page's client send again and again, is one press.
#include "host/display/held_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using host::HostKey;

TEST(HeldKeys, RepeatsWithinTheGapAreTheSamePress) {
    struct Arrival {
        std::chrono::milliseconds at;
        HostKey key;
        bool press;
    };
    const struct Case {
        const char* what;
        std::vector<Arrival> arrivals;
    } cases[] = {
        {"a held key: the delay, then repeats",
         {{0ms, HostKey::recording, true},
          {660ms, HostKey::recording, false},
          {700ms, HostKey::recording, false},
          {740ms, HostKey::recording, false},
          {1300ms, HostKey::recording, false}}},
        {"pressed again after a pause",
         {{0ms, HostKey::screenshot, true}, {800ms, HostKey::screenshot, true}}},
        {"a long hold, then a pause, then a press",
         {{0ms, HostKey::recording, true},
          {400ms, HostKey::recording, false},
          {800ms, HostKey::recording, false},
          {1200ms, HostKey::recording, false},
          {1900ms, HostKey::recording, true}}},
        {"other keys are apart",
         {{0ms, HostKey::recording, true},
          {10ms, HostKey::screenshot, true},
          {20ms, HostKey::paletteView, true},
          {30ms, HostKey::recording, false}}},
    };
    for (const Case& c : cases) {
        host::HeldKeys held;
        const auto start = std::chrono::steady_clock::now();
        for (const Arrival& arrival : c.arrivals) {
            EXPECT_EQ(held.press(arrival.key, start + arrival.at), arrival.press)
                << c.what << " at " << arrival.at.count() << " ms";
        }
    }
}

} // namespace
