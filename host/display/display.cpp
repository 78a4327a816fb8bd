// The display in use, and the host's keys.
#include "host/display/display.h"

#include "host/media/key_recording.h"
#include "pc/pc.h"
#include "process/signals.h"

namespace {
std::unique_ptr<host::Display> display;
// Kept apart from the pointer: after shutdown the object lives on until it is replaced or the
// process ends, but currentDisplay() no longer gives it out.
bool displayShutDown = false;
} // namespace

namespace host {

// Destroys any previous display without calling its shutdown(), so its destructor must do the
// cleaning up. The new one gets a shutdown of its own.
void setDisplay(std::unique_ptr<Display> newDisplay) {
    display = std::move(newDisplay);
    displayShutDown = false;
}

Display* currentDisplay() {
    return displayShutDown ? nullptr : display.get();
}

std::optional<HostKey> hostKeyOfFunctionKey(int n) {
    switch (n) {
    case 5:
    case 12:
        return HostKey::screenshot;
    case 6:
    case 9:
        return HostKey::recording;
    case 7:
        return HostKey::fullScreen;
    case 8:
    case 11:
        return HostKey::paletteView;
    default:
        return std::nullopt;
    }
}

void actOnHostKey(Display& display, HostKey key) {
    switch (key) {
    case HostKey::screenshot:
        display.screenshot();
        break;
    case HostKey::recording:
        toggleKeyRecording();
        break;
    case HostKey::paletteView:
        display.togglePaletteView();
        break;
    case HostKey::fullScreen:
        display.toggleFullScreen();
        break;
    }
}

void endAsTheDisplayReported() {
    const Display* shown = currentDisplay();
    // Once the program is ending, a reported status must not start a second exit.
    if (shown != nullptr && shown->ending() && !process::programEnding()) {
        pcExit(*shown->ending());
    }
}

void shutDownDisplay() {
    if (display && !displayShutDown) {
        // Set before the call, so that a shutdown() that leads back here does not run twice.
        displayShutDown = true;
        display->shutdown();
    }
}

} // namespace host
