// The window library's video drivers worth trying here.
#include "host/display/window/private/window_drivers.h"
#include "host/display/window/display_window.h"

#include <cstdlib>
#include <unistd.h>

namespace host {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset, so an empty DISPLAY adds no x11 entry.
    return value != nullptr && *value != '\0';
}

} // namespace

WindowDrivers windowDriversInReach() {
    WindowDrivers drivers;
    if (isSet("SDL_VIDEODRIVER")) {
        // The list stays empty here: startVideo then sets no driver hint and leaves the choice to
        // SDL.
        drivers.named = true;
        return drivers;
    }
    if (isSet("DISPLAY")) {
        drivers.tried.push_back("x11");
    }
    if (isSet("WAYLAND_DISPLAY")) {
        drivers.tried.push_back("wayland");
    }
    // Only the path's existence is tested; whether the driver starts shows when startVideo tries
    // it.
    if (access("/dev/dri", F_OK) == 0) {
        drivers.tried.push_back("KMSDRM");
    }
    return drivers;
}

bool windowDisplayMayBeInReach() {
    const WindowDrivers drivers = windowDriversInReach();
    return drivers.named || !drivers.tried.empty();
}

} // namespace host
