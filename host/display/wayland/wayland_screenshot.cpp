// F12 in the Wayland window.
#include "host/display/wayland/private/wayland_display.h"
#include "host/media/png_write.h"
#include "host/media/screenshot.h"

#include <cstdio>
#include <string>
#include <vector>

namespace host {

// The screen alone, and with the palette view shown a second file of the window as displayed,
// under the same number: one where neither name is taken.
void WaylandDisplay::screenshot() {
    if (frame_ == nullptr) {
        return;
    }
    if (!paletteShown_) {
        takeScreenshot();
        return;
    }
    takeScreenshot([this](std::FILE* file, std::string& why) {
        paint(true);
        std::vector<std::uint8_t> rgb(staging_.size() * 3);
        for (std::size_t i = 0; i < staging_.size(); ++i) {
            rgb[i * 3] = static_cast<std::uint8_t>(staging_[i] >> 16);
            rgb[i * 3 + 1] = static_cast<std::uint8_t>(staging_[i] >> 8);
            rgb[i * 3 + 2] = static_cast<std::uint8_t>(staging_[i]);
        }
        return putRgbPng(file, rgb.data(), stagingWidth_, stagingHeight_, why);
    });
}

} // namespace host
