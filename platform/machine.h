// The host side of the emulated PC: what its displays, its start-up and the tests see.
// The program itself uses pc.h only.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The 256 DAC entries as the card holds them: red, green, blue, 6 bits each.
using DacTable = std::array<std::uint8_t, 768>;
const DacTable& dacTable();

// The DAC entries programmed (their blue written) through the ports since the last mode set.
struct DacActivity {
    std::uint64_t entryWrites = 0; // every entry programmed, again or not
    std::bitset<256> programmed;   // the entries programmed at least once
};
const DacActivity& dacActivity();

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

// Keys typed on the emulated keyboard by a display (or a test), in arrival order. As in the
// PC's keyboard buffer, a key typed while 15 are waiting (an extended key, 0 and its scan code,
// is one) is lost.
void typeKey(std::uint8_t byte);

// Hears the keyboard as the program uses it: the answer of each key-waiting test (also each one
// a key read makes while it waits for a byte) and each byte read, in that order.
class KeyListener {
  public:
    virtual ~KeyListener() = default;
    virtual void keyTested(bool /*waiting*/) {}
    virtual void keyRead(std::uint8_t /*byte*/) {}
};
void setKeyListener(KeyListener* listener); // not owned; null for none

// Power-on state: text mode, cleared frame memory, default DAC, empty keyboard and exit
// handlers, the generator's first value next. For tests that share one process.
// Also: no display, no key script, no capture path, output to standard output, a full heap.
void resetMachine();

// Program output (pcPrintf) goes through one sink; the default writes to standard output.
// A display that owns the terminal may hold the text and release it at shutdown.
using OutputSink = std::function<void(std::string_view text)>;
void setOutputSink(OutputSink sink); // an empty sink restores standard output

// A key script: bytes typed ahead and pauses of a number of key-waiting tests.
struct KeyStep {
    bool isWait;
    std::uint32_t value; // the byte, or the number of key-waiting tests that report nothing
};
using KeyScript = std::vector<KeyStep>;
// Parses blank-separated tokens; a token starting with "--" starts a comment that runs to the end
// of its line. On failure gives nullopt and sets badToken.
std::optional<KeyScript> parseKeyScript(std::string_view text, std::string& badToken);
// The script's name of a key: a plain byte's (esc, space...) or, extended, the name of the scan
// code that follows a zero (up, f1...); null when it has none.
const char* keyScriptName(std::uint8_t byte, bool extended);
void setKeyScript(KeyScript script);       // replaces any script that has not run out yet
bool loadKeyScript(std::string_view text); // parse and set; false (nothing set) when bad

// Where the screen is written as a PNG when the program ends in mode 13h; empty: nowhere.
void setCapturePath(std::string path);

// The emulated memory size behind pcMalloc and pcCalloc.
constexpr std::uint64_t DEFAULT_MEMORY_MIB = 1024;
constexpr std::uint64_t MAX_MEMORY_MIB = 1048576;
void setMemorySize(std::uint64_t bytes);
std::uint64_t memoryInUse();

// For the tests: how many exit handlers are registered.
int exitHandlerCount();
} // namespace pc
