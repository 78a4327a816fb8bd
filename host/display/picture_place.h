// Where the screen's picture goes in the window: the largest of its shape (4:3, or 320x200 with
// square pixels) that fits, centred, or whole multiples only with integerScale.
#pragma once

#include "host/display/window/display_window.h"

namespace host {

// Where the picture goes in an output of outWidth x outHeight pixels.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    int preScale = 1; // the whole-number enlargement done before the final fit
};
PictureRect placePicture(int outWidth, int outHeight, const WindowOptions& options);

} // namespace host
