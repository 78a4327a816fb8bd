// The automation settings the host reads from the environment before the program starts.
#pragma once

#include "host/media/gif_recorder.h"
#include "pc/machine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// automatic: the window where a graphical display is reachable, else the terminal where standard
// input and output are terminals, else none; never the browser, which only serves when asked.
enum class DisplayKind { automatic, none, window, terminal, browser };

// Where the browser display listens: the loopback on a free port unless RIPPLEX_LISTEN says.
struct ListenPlace {
    std::string address = "127.0.0.1"; // an IPv4 address, or IPv6 without brackets
    std::uint16_t port = 0;            // 0: a free one
    bool addressGiven = false;
};

// How the terminal display draws the screen: block symbols, or the pixels through one of the
// terminal graphics protocols.
enum class TerminalProtocol { symbols, sixel, kitty, iterm2 };

struct Settings {
    DisplayKind display = DisplayKind::automatic;
    pc::KeyScript keys;
    std::string capturePath;
    std::string keyLogPath; // empty: no key log
    std::uint64_t memoryMiB = pc::DEFAULT_MEMORY_MIB;
    std::optional<std::uint32_t> fps; // unset: 30 with a window or terminal, else unpaced
    std::string recordPath;           // empty: no recording
    std::uint32_t recordFrames = DEFAULT_RECORD_FRAMES;
    bool aspect = false;       // captures, screenshots and the recording at 320x240
    bool squarePixels = false; // the window shows 320x200 instead of 4:3
    bool integerScale = false; // the window scales by whole numbers only
    std::optional<TerminalProtocol> terminalProtocol; // unset: the best the terminal supports
    ListenPlace listen;
};

// RIPPLEX_LISTEN's value, [address:]port (an IPv6 address in brackets); nullopt when malformed.
std::optional<ListenPlace> parseListenPlace(std::string_view text);

// Looks a variable up; null when it is not set.
using SettingLookup = std::function<const char*(const char* name)>;

// Reads RIPPLEX_DISPLAY, RIPPLEX_KEYS (a script, or @path for a file holding one), RIPPLEX_KEYLOG,
// RIPPLEX_CAPTURE, RIPPLEX_MEMORY, RIPPLEX_FPS, RIPPLEX_RECORD, RIPPLEX_RECORD_FRAMES,
// RIPPLEX_ASPECT, RIPPLEX_PIXELS, RIPPLEX_SCALE, RIPPLEX_TERMINAL and RIPPLEX_LISTEN. On a bad
// value gives nullopt and a one-line message (without newline) naming the variable and the value.
std::optional<Settings> readSettings(const SettingLookup& lookup, std::string& message);

} // namespace host
