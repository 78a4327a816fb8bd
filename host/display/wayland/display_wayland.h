// The emulated screen in a window of a Wayland compositor, as its own client (wl_shm buffers,
// the toplevel and its decorations through libdecor, keys through xkbcommon).
#pragma once

#include "host/display/display.h"

#include <memory>
#include <string>

namespace host {

// Whether the Wayland display is the one to try before the window, from the environment alone
// (built into the program, asked before the module is loaded): WAYLAND_DISPLAY names a socket
// that a compositor accepts connections on, and no X is wanted (DISPLAY unset or empty, or
// SDL_VIDEODRIVER naming a driver other than x11).
bool waylandDisplayReachable();

// The Wayland display (its module's maker): null with a one-line message when no compositor
// can be reached or it lacks what the display needs. Its window is open while the screen is in
// mode 13h. It reads squarePixels, integerScale and fullScreen.
std::unique_ptr<Display> makeWaylandDisplay(const DisplayOptions& options, std::string& message);

} // namespace host
