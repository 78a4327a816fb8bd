// The machine as a whole: its display and its power-on state.
#include "gif_recorder.h"
#include "host.h"
#include "key_log.h"
#include "pacing.h"
#include "pc.h"
#include "screenshot.h"

namespace {
std::unique_ptr<pc::Display> display;
bool displayShutDown = false;
bool fileFailure = false;
} // namespace

namespace pc {

void setDisplay(std::unique_ptr<Display> newDisplay) {
    display = std::move(newDisplay);
    // A new display starts live, even if the one before it was shut down.
    displayShutDown = false;
}

// A display that was shut down is still owned here but counts as absent.
Display* currentDisplay() {
    return displayShutDown ? nullptr : display.get();
}

void shutDownDisplay() {
    if (display && !displayShutDown) {
        // Set before the call, so that a shutdown() which leads back here does not run twice.
        displayShutDown = true;
        display->shutdown();
    }
}

void noteFileFailure() {
    fileFailure = true;
}

bool fileFailed() {
    return fileFailure;
}

void resetMachine() {
    // Goes first, so the old display is destroyed before the parts below are reset.
    setDisplay(nullptr);
    fileFailure = false;
    resetVideo();
    resetKeyboard();
    resetRuntime();
    resetHeap();
    resetOutput();
    resetCapture();
    resetKeyLog();
    resetPacing();
    resetRecording();
    setAspectCorrection(false);
}

} // namespace pc
