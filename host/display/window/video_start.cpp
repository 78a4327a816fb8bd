#include "host/display/window/private/video_start.h"

#include "host/display/window/video_probe.h"
#include "host/display/window/window_drivers.h"

#include <SDL.h>

namespace {

// How long a driver's start-up tried apart may take.
constexpr auto PROBE_LIMIT = std::chrono::seconds(10);

// The driver asked for over SDL_VIDEODRIVER (whose Wayland driver is never tried).
bool startDriver(const std::string& driver) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Whether the driver starts and gives a window the window display can draw in: its framebuffer,
// or SDL's software renderer.
bool drawsHere(const std::string& driver, std::string& reason) {
    if (!startDriver(driver)) {
        reason = SDL_GetError();
        return false;
    }
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 40, SDL_WINDOW_HIDDEN);
    bool draws = window != nullptr && SDL_GetWindowSurface(window) != nullptr;
    if (window != nullptr && !draws) {
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        draws = renderer != nullptr;
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
    }
    if (!draws) {
        reason = std::string("cannot draw in a window there: ") + SDL_GetError();
    }
    return draws;
}

} // namespace

namespace host {

// X11's start-up is SDL's most used and draws in every case; any other driver is first started
// in a child, where a crash inside SDL or the libraries below it (as the Wayland driver's against
// a compositor without a seat) or a window it cannot draw in is only a reason to pass it over.
bool startVideo(std::string& error) {
    // The host's own SIGINT and SIGTERM handling stays in force.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // No OpenGL anywhere in the window (see the presenter), not even behind its framebuffer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const WindowDrivers drivers = windowDriversInReach();
    error = drivers.none;
    for (const std::string& driver : drivers.tried) {
        std::string reason;
        if (driver == "x11" ||
            probeInChild([&](std::string& why) { return drawsHere(driver, why); }, reason,
                         PROBE_LIMIT)) {
            if (startDriver(driver)) {
                return true;
            }
            reason = SDL_GetError();
        }
        // SDL's reason names the driver where it is the driver's own ("x11 not available").
        error = reason.rfind(driver, 0) == 0 ? reason : driver + ": " + reason;
    }
    return false;
}

} // namespace host
