// The toolkit's state record, for the toolkit's own files and its tests.
#pragma once

#include "toolkit/wk.h"

struct WkState {
    std::int32_t windowX;
    std::int32_t windowY;
    std::int32_t windowWidth;
    std::int32_t windowHeight;
    wkDisplayMode displayMode;
    WkSizeHandler exposeHandler;
    WkSizeHandler reshapeHandler;
    WkVoidHandler displayHandler;
    WkKeyHandler keyDownHandler;
    WkVoidHandler idleHandler;
};
extern WkState wkState;
