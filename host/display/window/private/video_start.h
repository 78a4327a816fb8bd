// SDL's video started on a real graphical display.
#pragma once

#include <string>

namespace host {

// The driver that SDL_VIDEODRIVER names, or else the first of X11, Wayland and the kernel's
// display that the environment shows signs of; false with SDL's reason when none starts.
bool startVideo(std::string& error);

} // namespace host
