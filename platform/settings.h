// The automation settings the host reads from the environment before the program starts.
#pragma once

#include "machine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

enum class DisplayKind { none, window, terminal };

struct Settings {
    DisplayKind display = DisplayKind::none;
    KeyScript keys;
    std::string capturePath;
    std::uint64_t memoryMiB = DEFAULT_MEMORY_MIB;
};

// Looks a variable up; null when it is not set.
using SettingLookup = std::function<const char*(const char* name)>;

// Reads RIPPLEX_DISPLAY, RIPPLEX_KEYS, RIPPLEX_CAPTURE and RIPPLEX_MEMORY. On a bad value gives
// nullopt and a one-line message (without newline) naming the variable and the value.
std::optional<Settings> readSettings(const SettingLookup& lookup, std::string& message);

// The text with backslashes, double quotes, control characters and bytes outside ASCII
// escaped, so that it cannot act on a terminal.
std::string escapeForTerminal(std::string_view text);

// The display of that kind: null for none. False with a one-line message when this build has
// no such display.
bool openDisplay(DisplayKind kind, std::unique_ptr<Display>& display, std::string& message);

// The host's start: settings (a bad one prints its line on standard error and ends with
// status 2), machine set-up, signal handlers, then pcExit(entry(argc, argv)).
[[noreturn]] void startUp(int argc, char** argv, int (*entry)(int, char**));

} // namespace pc
