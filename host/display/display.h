// A display shows the emulated screen somewhere: a window, the terminal, or none (headless).
#pragma once

#include <memory>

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

void setDisplay(std::unique_ptr<Display> display);
// The display set with setDisplay, or null when headless or once it has shut down.
Display* currentDisplay();
// Tells the display, if any, to shut down; at most once.
void shutDownDisplay();

} // namespace host
