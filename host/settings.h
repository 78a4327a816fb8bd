// The host's settings: one table of every setting (its name, values, default and one line of
// help), read from the environment and the settings file before the program starts.
#pragma once

#include "host/media/gif_recorder.h"
#include "pc/machine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// automatic: the window where a graphical display is reachable, else the terminal where standard
// input and output are terminals, else none; never the browser, which only serves when asked.
enum class DisplayKind { automatic, none, window, terminal, browser, wayland };

// Where the browser display listens: the loopback on a free port unless the listen setting says.
struct ListenPlace {
    std::string address = "127.0.0.1"; // an IPv4 address, or IPv6 without brackets
    std::uint16_t port = 0;            // 0: a free one
    bool addressGiven = false;
};

// The listen setting's value, [address:]port (an IPv6 address in brackets); nullopt when
// malformed.
std::optional<ListenPlace> parseListenPlace(std::string_view text);

// How the terminal display draws the screen: block symbols, or the pixels through one of the
// terminal graphics protocols.
enum class TerminalProtocol { symbols, sixel, kitty, iterm2 };

struct Settings {
    DisplayKind display = DisplayKind::automatic;
    pc::KeyScript keys;
    std::string keyScriptPath; // the file the key script was read from (@file), else empty
    std::string capturePath;
    std::string keyLogPath; // empty: no key log
    std::uint64_t memoryMiB = pc::DEFAULT_MEMORY_MIB;
    std::optional<std::uint32_t> fps; // unset: 30 with a window or terminal, else unpaced
    std::string recordPath;           // empty: no recording
    std::uint32_t recordFrames = DEFAULT_RECORD_FRAMES;
    bool aspect = false;       // captures, screenshots and the recording at 320x240
    bool squarePixels = false; // the window shows 320x200 instead of 4:3
    bool integerScale = false; // the window scales by whole numbers only
    bool fullScreen = false;   // the window starts in full screen
    std::optional<TerminalProtocol> terminalProtocol; // unset: the best the terminal supports
    ListenPlace listen;                               // the browser display's
    std::string picturesFolder; // empty: the desktop's pictures folder's Ripplex subfolder
};

// One setting. Its name is the settings file's; the environment's is RIPPLEX_ and the name in
// upper case (record_frames, RIPPLEX_RECORD_FRAMES).
struct SettingEntry {
    std::string_view name;
    std::string_view values;   // what it takes, for --help
    std::string_view fallback; // the default, as --help and the manual page give it
    std::string_view summary;  // what it does, in one line
    // Sets the setting from a value; false with the problem (no name, no value) when bad.
    bool (*apply)(std::string_view value, Settings& settings, std::string& problem);
};
std::span<const SettingEntry> settingsTable();
std::string environmentName(std::string_view name);

// Looks a variable up; null when it is not set.
using SettingLookup = std::function<const char*(const char* name)>;

// The settings file's values: name -> the value and its line.
struct SettingsFile {
    std::string path;
    std::map<std::string, std::pair<std::string, int>, std::less<>> values;
};

// The one line of a settings file's fault: ripplex: "<path>" line N: <problem>.
std::string settingsFileMessage(const std::string& path, int line, const std::string& problem);

// Every setting of the table from the environment, else from the file (if any), else its
// default. On a bad value gives nullopt and a one-line message (without newline) naming the
// variable, or the file, line and name, and the value.
std::optional<Settings> readSettings(const SettingLookup& lookup, const SettingsFile* file,
                                     std::string& message);
inline std::optional<Settings> readSettings(const SettingLookup& lookup, std::string& message) {
    return readSettings(lookup, nullptr, message);
}

} // namespace host
