// The emulated screen in a window of the host's graphical desktop (SDL2).
#pragma once

#include "host/display/display.h"
#include "pc/machine.h"

#include <memory>
#include <string>

namespace host {

// Whether a graphical display may be in reach, from the environment alone (built into the
// program, asked before the module is loaded).
bool windowDisplayMayBeInReach();

// The window display (its module's maker): null with the reason when no graphical display can
// be opened. The window is open while the screen is in mode 13h; text mode closes it. It reads
// squarePixels, integerScale and the fullscreen setting.
std::unique_ptr<Display> makeWindowDisplay(const DisplayOptions& options, std::string& message);

// Why the program cannot start, in a message box of the desktop (SDL's simple message box),
// until the user closes it; false where no box can be shown (no graphical display).
bool tellWindowStartFailure(const char* message);

// The options that concern the window.
struct WindowOptions {
    bool squarePixels = false; // 320x200 as it is, instead of the monitor's 4:3 (320x240)
    bool integerScale = false; // only whole multiples of the picture, sharp, with black borders
    bool fullScreen = false;   // opens in full screen (the desktop's size)
};

} // namespace host
