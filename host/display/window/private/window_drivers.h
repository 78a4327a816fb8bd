// Which graphical displays may be in reach, from the environment alone: asked before the window
// display's module (and its window library) is loaded, and by the window display itself.
#pragma once

#include <vector>

namespace host {

struct WindowDrivers {
    bool named = false;             // SDL_VIDEODRIVER names the driver: the window library's own
    std::vector<const char*> tried; // otherwise the drivers to try, best first
};
WindowDrivers windowDriversInReach();

} // namespace host
