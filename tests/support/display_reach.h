// Whether a graphical display other than X11's DISPLAY may be in reach of a child run: the runs
// of the end-to-end tests never pass DISPLAY on, but Wayland, a named SDL driver or the kernel's
// display would still be tried.
#pragma once

#include <cstdlib>
#include <unistd.h>

namespace ripplex {

inline bool displayInReachWithoutX11() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (wayland != nullptr && *wayland != '\0') || std::getenv("SDL_VIDEODRIVER") != nullptr ||
           access("/dev/dri", F_OK) == 0;
}

} // namespace ripplex
