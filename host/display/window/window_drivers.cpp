// The window library's video drivers worth trying here.
#include "host/display/window/window_drivers.h"
#include "host/display/window/display_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace host {

namespace {

// A variable set to nothing counts as unset, so an empty DISPLAY promises no X server.
const char* valueOf(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Ignores case. The lengths are compared first because a string_view need not end in a null, and
// so that a mere prefix does not match.
bool named(std::string_view driver, const char* name) {
    return driver.size() == std::strlen(name) &&
           strncasecmp(driver.data(), name, driver.size()) == 0;
}

constexpr char WAYLAND_REASON[] = "SDL draws on Wayland only through OpenGL, which ripplex does "
                                  "not use beside its own; RIPPLEX_DISPLAY=wayland draws there";

} // namespace

bool drawsNowhere(std::string_view driver) {
    return named(driver, "dummy") || named(driver, "offscreen");
}

// A list that is not empty decides alone: the three flags are then not looked at, even when no
// name in it is usable.
WindowDrivers windowDriversFor(const char* list, bool x11, bool kernel, bool wayland) {
    WindowDrivers drivers;
    if (list != nullptr && *list != '\0') {
        bool waylandNamed = false;
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::string_view driver = rest.substr(0, rest.find(','));
            // The name and its comma go; min covers the last name, which has no comma after it.
            // "wayland,,x11" sets waylandNamed, skips the empty name and leaves x11 to try.
            rest.remove_prefix(std::min(rest.size(), driver.size() + 1));
            if (named(driver, "wayland")) {
                waylandNamed = true;
            } else if (!driver.empty()) {
                drivers.tried.emplace_back(driver);
            }
        }
        if (drivers.tried.empty()) {
            drivers.none = waylandNamed ? WAYLAND_REASON : "SDL_VIDEODRIVER names no driver";
        }
        return drivers;
    }
    // The order matters: startVideo takes the first driver that starts.
    if (x11) {
        drivers.tried.emplace_back("x11");
    }
    if (kernel) {
        drivers.tried.emplace_back("KMSDRM");
    }
    if (drivers.tried.empty()) {
        drivers.none = wayland ? std::string("DISPLAY is not set, and ") + WAYLAND_REASON
                               : "DISPLAY is not set";
    }
    return drivers;
}

WindowDrivers windowDriversInReach() {
    // F_OK asks only whether the path exists, so opening the device may still fail later.
    return windowDriversFor(valueOf("SDL_VIDEODRIVER"), valueOf("DISPLAY") != nullptr,
                            access("/dev/dri", F_OK) == 0, valueOf("WAYLAND_DISPLAY") != nullptr);
}

// Starts nothing: "dummy" alone gives false, "dummy,x11" gives true.
bool windowDisplayMayBeInReach() {
    for (const std::string& driver : windowDriversInReach().tried) {
        if (!drawsNowhere(driver)) {
            return true;
        }
    }
    return false;
}

} // namespace host
