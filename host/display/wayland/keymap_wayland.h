// Wayland key presses as the DOS console gives them: the key's symbol and the text it types in
// the keyboard's layout (both from xkbcommon), with the modifiers held.
#pragma once

#include "host/display/display.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

struct WaylandKey {
    bool host = false;                     // one of the host's own keys: the program sees nothing
    HostKey hostKey = HostKey::screenshot; // with host
    std::string bytes;                     // otherwise the console bytes to type (maybe none)
};

// What a press (or its repeat) of the key with that symbol gives; text is what it types in
// UTF-8 (xkb_state_key_get_utf8), with ctrl and alt held or not.
WaylandKey translateWaylandKey(xkb_keysym_t symbol, std::string_view text, bool ctrl, bool alt);

} // namespace host
