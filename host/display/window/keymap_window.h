// Window keys as the DOS console gives them. Printable characters come from the window's text
// input (so the keyboard layout and Shift count) through cp437FromUtf8; the keys below come from
// key presses.
#pragma once

#include "host/display/display.h"

#include <SDL.h>

#include <cstdint>

namespace host {

enum class WindowKeyAction {
    none,    // not a key of the console: ignore it
    type,    // type the bytes
    hostKey, // one of the host's own keys (hostKeyOfFunctionKey, Alt+Enter): the program sees
             // nothing
};

struct WindowKey {
    WindowKeyAction action = WindowKeyAction::none;
    HostKey hostKey = HostKey::screenshot; // with hostKey
    std::uint8_t bytes[2] = {0, 0};
    int count = 0; // 1 for a plain byte; 2 for an extended key: 0, then its scan code
};

// What a key press (or its repeat) gives. Printable characters give none, since they arrive
// as text input.
WindowKey translateWindowKey(SDL_Keycode key, std::uint16_t modifiers);

} // namespace host
