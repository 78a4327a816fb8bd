// F12 in the window.
#include "host/display/window/private/window_display.h"
#include "host/media/png_write.h"
#include "host/media/screenshot.h"
#include "pc/pc.h"

#include <cstdio>
#include <string>
#include <vector>

namespace host {

// The screen alone, and with the palette view shown a second file of the window as displayed.
void WindowDisplay::screenshot() {
    if (!paletteShown_) {
        takeScreenshot();
        return;
    }
    std::string name, reason;
    if (!writeScreenshot(name, reason)) {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: cannot write screenshot: %s\n", reason.c_str());
        return;
    }
    const std::string viewName = name.substr(0, name.size() - 4) + "-view.png";
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    snapshot();
    const bool read = presenter_.read(shown(), rgb, width, height);
    if (!read) {
        reason = SDL_GetError();
    }
    if (read && writeRgbPng(viewName, rgb.data(), width, height, reason)) {
        noteSaved("screenshot " + name + " and " + viewName);
    } else {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: screenshot %s; cannot write %s: %s\n", name.c_str(),
                     viewName.c_str(), reason.c_str());
    }
}

} // namespace host
