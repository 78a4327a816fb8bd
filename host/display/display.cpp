// The display in use.
#include "host/display/display.h"

namespace {
std::unique_ptr<host::Display> display;
bool displayShutDown = false;
} // namespace

namespace host {

void setDisplay(std::unique_ptr<Display> newDisplay) {
    display = std::move(newDisplay);
    displayShutDown = false;
}

Display* currentDisplay() {
    return displayShutDown ? nullptr : display.get();
}

void shutDownDisplay() {
    if (display && !displayShutDown) {
        displayShutDown = true;
        display->shutdown();
    }
}

} // namespace host
