// The host side of the emulated PC: what its displays, its start-up and the tests see.
// The program itself uses pc.h only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

// The 256 DAC entries as the card holds them: red, green, blue, 6 bits each.
using DacTable = std::array<std::uint8_t, 768>;
const DacTable& dacTable();

// A 6-bit DAC level as an 8-bit screen component.
constexpr std::uint8_t expandLevel(std::uint8_t level) {
    return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

// A display shows the emulated screen somewhere. The machine calls it from the program's
// thread: on video mode changes, at every key-waiting test (so it never needs a thread of its
// own to stay live), while the program waits in a key read, and once at exit.
class Display {
  public:
    virtual ~Display() = default;
    virtual void videoModeChanged(int /*mode*/) {}
    virtual void poll() {}
    virtual void shutdown() {}
};
void setDisplay(std::unique_ptr<Display> display);

// Keys typed on the emulated keyboard by a display (or a test), in arrival order.
void typeKey(std::uint8_t byte);

} // namespace pc

namespace pc {
// Power-on state: text mode, cleared frame memory, default DAC, empty keyboard and exit
// handlers, the generator's first value next. For tests that share one process.
void resetMachine();
} // namespace pc
