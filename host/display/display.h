// A display shows the emulated screen somewhere: a window, the terminal, or none (headless).
#pragma once

#include "host/settings.h"

#include <memory>
#include <optional>

namespace host {

// The host calls it from the program's thread as the PC's events arrive: on video mode changes,
// at every key-waiting test (so it never needs a thread of its own to stay live), while the
// program waits in a key read, and once at exit.
class Display {
  public:
    virtual ~Display() = default;
    virtual void videoModeChanged(int /*mode*/) {}
    virtual void poll() {}
    virtual void shutdown() {}
};

// What every display's maker is given; each display reads the options that concern it.
struct DisplayOptions {
    bool squarePixels = false; // 320x200 as it is, instead of the monitor's 4:3 (320x240)
    bool integerScale = false; // the window: only whole multiples of the picture, sharp
    std::optional<TerminalProtocol> terminalProtocol; // the terminal: unset, the best it has
};

// The host's own keys, which every display gives and the program never sees: F12 writes a
// screenshot, F11 shows or hides the palette view, Alt+Enter switches full screen (where the
// display has one).
enum class HostKey { screenshot, paletteView, fullScreen };

void setDisplay(std::unique_ptr<Display> display);
// The display set with setDisplay, or null when headless or once it has shut down.
Display* currentDisplay();
// Tells the display, if any, to shut down; at most once.
void shutDownDisplay();

} // namespace host
