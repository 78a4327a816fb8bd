// F12 in the window.
#include "host/display/view_screenshot.h"
#include "host/display/window/private/window_display.h"
#include "host/media/png_write.h"
#include "host/media/screenshot.h"

#include <string>
#include <vector>

namespace host {

// The screen alone, and with the palette view shown a second file of the window as displayed,
// under the same number: one where neither name is taken.
void WindowDisplay::screenshot() {
    if (!paletteShown_) {
        takeScreenshot();
        return;
    }
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    snapshot();
    const bool read = presenter_.read(shown(), rgb, width, height);
    const std::string readError = read ? "" : SDL_GetError();
    auto writeView = [&](const std::string& path, std::string& why) {
        if (!read) {
            why = readError;
            return false;
        }
        return writeRgbPng(path, rgb.data(), width, height, why);
    };
    takeScreenshotWithView(writeView);
}

} // namespace host
