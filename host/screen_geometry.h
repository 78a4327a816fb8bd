// The emulated screen's shape as it is shown: 320x200 as frame memory holds it, or stretched to
// 4:3 (320x240) as the monitor of its day showed it. Captures, screenshots, the recording and
// every display take the height from here.
#pragma once

#include "pc/pc.h"

namespace host {

constexpr int ASPECT_HEIGHT = PC_SCREEN_WIDTH * 3 / 4; // 320x200 shown as 320x240, 4:3

// The height of the screen as shown: 200 with square pixels, else 240.
constexpr int shownHeight(bool squarePixels) {
    return squarePixels ? PC_SCREEN_HEIGHT : ASPECT_HEIGHT;
}

} // namespace host
