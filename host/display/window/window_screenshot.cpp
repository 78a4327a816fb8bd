// F12 in the window.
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
    takeScreenshot([this](std::FILE* file, std::string& why) {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        snapshot();
        if (!presenter_.read(shown(), rgb, width, height)) {
            why = SDL_GetError();
            return false;
        }
        return putRgbPng(file, rgb.data(), width, height, why);
    });
}

} // namespace host
