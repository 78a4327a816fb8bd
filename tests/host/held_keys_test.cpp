// A held host key, which the terminal and a page's client send again and again, is one press;
// a key pressed again quickly is a press again.
#include "host/display/held_keys.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using host::HostKey;
using Press = std::pair<int, HostKey>; // ms, key

// The presses made by keys coming at the times given (ms), settled every 10 ms as a display's
// passes would, up to 2 s after the last.
std::vector<Press> pressesOf(const std::vector<Press>& arrivals) {
    host::HeldKeys held;
    const auto start = std::chrono::steady_clock::now();
    std::vector<Press> made;
    std::vector<HostKey> presses;
    std::size_t next = 0;
    for (int t = 0; t <= arrivals.back().first + 2000; t += 10) {
        const auto now = start + std::chrono::milliseconds(t);
        held.settle(now, presses);
        for (; next < arrivals.size() && arrivals[next].first == t; ++next) {
            held.arrive(arrivals[next].second, now, presses);
        }
        for (HostKey key : presses) {
            made.emplace_back(t, key);
        }
        presses.clear();
    }
    EXPECT_FALSE(held.nextSettling().has_value());
    return made;
}

TEST(HeldKeys, AHeldKeyIsOnePressAndAQuickSecondPressIsTwo) {
    const HostKey F9 = HostKey::recording, F12 = HostKey::screenshot, F11 = HostKey::paletteView;
    std::vector<Press> storm; // 20 in a second, as a held key or a client sends them
    for (int i = 0; i < 20; ++i) {
        storm.emplace_back(i * 50, F9);
    }
    const struct Case {
        const char* what;
        std::vector<Press> arrivals;
        std::vector<Press> presses;
    } cases[] = {
        {"one press", {{0, F9}}, {{0, F9}}},
        {"held: X's delay, then repeats",
         {{0, F9}, {660, F9}, {700, F9}, {740, F9}, {780, F9}},
         {{0, F9}}},
        {"held for long, the repeats jittery",
         {{0, F9}, {300, F9}, {400, F9}, {450, F9}, {600, F9}, {1200, F9}, {1800, F9}},
         {{0, F9}}},
        {"20 in a second", storm, {{0, F9}}},
        {"pressed twice quickly: the second once it stands alone",
         {{0, F11}, {200, F11}},
         {{0, F11}, {350, F11}}},
        {"pressed three times",
         {{0, F11}, {300, F11}, {600, F11}},
         {{0, F11}, {450, F11}, {750, F11}}},
        {"pressed again after a pause", {{0, F12}, {800, F12}}, {{0, F12}, {800, F12}}},
        {"held, released, pressed after a pause",
         {{0, F9}, {500, F9}, {540, F9}, {1300, F9}},
         {{0, F9}, {1300, F9}}},
        {"other keys are apart",
         {{0, F9}, {10, F12}, {20, F11}, {30, F9}},
         {{0, F9}, {10, F12}, {20, F11}, {180, F9}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pressesOf(c.arrivals), c.presses) << c.what;
    }
}

} // namespace
