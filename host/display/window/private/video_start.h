// SDL's video started on a real graphical display.
#pragma once

#include <string>

namespace host {

// The first driver that SDL_VIDEODRIVER names, or else of X11 and the kernel's display that the
// environment shows signs of, that starts (and, tried apart, draws); false with the reason when
// none does.
bool startVideo(std::string& error);

} // namespace host
