// Which of the window library's (SDL's) video drivers are worth trying here, from the
// environment alone: asked before the window display's module (and SDL) is loaded, and by the
// window display itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct WindowDrivers {
    std::vector<std::string> tried; // the drivers to try, best first
    std::string none;               // when none is: why
};

// From SDL_VIDEODRIVER (null when unset or empty: SDL's own list, comma-separated, otherwise),
// whether DISPLAY names an X server and whether the kernel's display (/dev/dri) is there. SDL's
// Wayland driver is never tried: it draws only through OpenGL, which the program does not use
// beside its own (the Wayland display draws there).
WindowDrivers windowDriversFor(const char* named, bool x11, bool kernel, bool wayland);
WindowDrivers windowDriversInReach();

// SDL's dummy and off-screen drivers start anywhere and show nothing: they count only when
// asked for by name, never for the automatic choice.
bool drawsNowhere(std::string_view driver);

} // namespace host
