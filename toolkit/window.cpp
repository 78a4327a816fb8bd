// Opening and closing the display, presenting and quitting.
#include "pc/pc.h"
#include "toolkit/wk_state.h"
#include "vgadriver/vga.h"

namespace {

// Exit handler: brings back the 80x25 text console.
void restoreTextMode() {
    pcSetVideoMode(PC_MODE_TEXT);
}

} // namespace

// The window is always the whole mode-13h screen; the title and the recorded rectangle are not
// used. A failed context creation or binding leaves mode 13h on and the exit handler registered, so
// the caller's quit still brings text mode back.
std::int16_t wkOpenWindow(const char* /*title*/) {
    pcSetVideoMode(PC_MODE_13H);
    pcAtExit(restoreTextMode);
    if (wkState.displayMode & WK_MODE_INDEX) {
        vgaColorDepth = VGA_DEPTH_INDEX;
    }
    VgaContext* context = vgaCreateContext();
    if (context == nullptr) {
        return 0;
    }
    // A context the library would not bind is not current: the opening failed, and the binding
    // has said why.
    vgaMakeCurrent(context);
    if (vgaCurrentContext() != context) {
        vgaDestroyContext(context);
        return 0;
    }
    return 1;
}

// Releases the current driver context, so that nothing is current afterwards. The screen keeps
// its mode and its last picture; text mode comes back only at program exit, through the
// handler registered at opening. Without a current context this does nothing.
void wkCloseWindow() {
    vgaDestroyContext(vgaCurrentContext());
}

// The picture reaches the screen at the driver's next colour clear, not here.
void wkPresent() {
    vgaShowFrame();
}

void wkQuit() {
    pcExit(1);
}
