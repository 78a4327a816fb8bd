#include "host/display/window/private/video_start.h"

#include "host/display/window/private/window_drivers.h"

#include <SDL.h>

namespace {

bool startDriver(const char* driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

} // namespace

namespace host {

// SDL's dummy and off-screen drivers draw nowhere, so they count only when asked for by name;
// drivers without signs are not tried, since their libraries complain on standard error.
bool startVideo(std::string& error) {
    // The host's own SIGINT and SIGTERM handling stays in force.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // No OpenGL anywhere in the window (see the presenter), not even behind its framebuffer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const WindowDrivers drivers = windowDriversInReach();
    if (drivers.named) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    for (const char* driver : drivers.tried) {
        if (startDriver(driver)) {
            return true;
        }
        error = SDL_GetError();
    }
    return false;
}

} // namespace host
