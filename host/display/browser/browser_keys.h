// Keys from the page as the DOS console gives them, as the window gives them: characters as
// code page 437 bytes, the window's extended keys as 0 and their scan code.
#pragma once

#include "host/display/display.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// One key for the PC (one byte, or two for an extended key), or one of the host's own.
struct BrowserKey {
    std::uint8_t bytes[2] = {0, 0};
    int count = 0;                  // 0 for a host key
    std::optional<HostKey> hostKey; // the program sees nothing of it
    bool operator==(const BrowserKey&) const = default;
};

// A key the page names by the DOM's KeyboardEvent.key (Escape, Enter, Tab, Backspace, the
// arrows, Home, End, PageUp, PageDown, Insert, Delete, F1 to F12: the host's keys where
// hostKeyOfFunctionKey says, the others as in the window); nullopt for any other name.
std::optional<BrowserKey> browserNamedKey(std::string_view name);

// A key named so with Alt held: Enter switches full screen; nullopt for the others.
std::optional<BrowserKey> browserAltKey(std::string_view name);

// Ctrl with a letter (a to z): the control character; nullopt for anything else.
std::optional<BrowserKey> browserControlKey(std::string_view letter);

} // namespace host
