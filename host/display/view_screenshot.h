// F12 while the palette view is shown, for the displays that draw it in pixels: the screen's
// screenshot and, under the same number, a second file of the display's output as shown.
#pragma once

#include "host/media/screenshot.h"

namespace host {

// Writes ripplex-NNNN.png and, through writeView, ripplex-NNNN-view.png (a number where neither
// name is taken), and reports on standard error (and in the saved notice) what was written or
// why not.
void takeScreenshotWithView(const PictureWriter& writeView);

} // namespace host
