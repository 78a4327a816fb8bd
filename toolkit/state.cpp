// The toolkit's state record: requested window rectangle, display mode and handler slots.
#include "pc/pc.h"
#include "toolkit/wk_state.h"

#include <algorithm>

WkState wkState = {
    .windowX = 0,
    .windowY = 0,
    .windowWidth = PC_SCREEN_WIDTH,
    .windowHeight = PC_SCREEN_HEIGHT,
    .displayMode = WK_MODE_INDEX,
    .exposeHandler = nullptr,
    .reshapeHandler = nullptr,
    .displayHandler = nullptr,
    .keyDownHandler = nullptr,
    .idleHandler = nullptr,
};

// The window is always the whole screen; the size only reaches the reshape handler, so it is
// held to the screen's size. Position and small or negative sizes are kept as given.
void wkSetWindowRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    wkState.windowX = x;
    wkState.windowY = y;
    wkState.windowWidth = std::min(width, PC_SCREEN_WIDTH);
    wkState.windowHeight = std::min(height, PC_SCREEN_HEIGHT);
}

void wkSetDisplayMode(wkDisplayMode mode) {
    wkState.displayMode = mode;
}

wkDisplayMode wkGetDisplayMode() {
    return wkState.displayMode;
}

void wkRegisterExposeHandler(WkSizeHandler handler) {
    wkState.exposeHandler = handler;
}

void wkRegisterReshapeHandler(WkSizeHandler handler) {
    wkState.reshapeHandler = handler;
}

void wkRegisterDisplayHandler(WkVoidHandler handler) {
    wkState.displayHandler = handler;
}

void wkRegisterKeyDownHandler(WkKeyHandler handler) {
    wkState.keyDownHandler = handler;
}

void wkRegisterIdleHandler(WkVoidHandler handler) {
    wkState.idleHandler = handler;
}

void wkClearHandlers() {
    wkState.exposeHandler = nullptr;
    wkState.reshapeHandler = nullptr;
    wkState.displayHandler = nullptr;
    wkState.keyDownHandler = nullptr;
    wkState.idleHandler = nullptr;
}
