// F12 in the window.
#include "host/display/notices.h"
#include "host/display/window/private/window_display.h"
#include "host/media/png_write.h"
#include "host/media/screenshot.h"
#include "pc/pc.h"

#include <cstdio>
#include <filesystem>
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
    std::string name, reason, viewReason;
    if (!writeScreenshot(name, reason, writeView, &viewReason)) {
        pc::noteFileFailure();
        noteFailure("cannot write screenshot: " + reason);
        return;
    }
    const std::string viewName = name.substr(0, name.size() - 4) + "-view.png";
    if (viewReason.empty()) {
        noteSaved("screenshot", name, viewName);
    } else {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: screenshot %s; cannot write %s: %s\n", name.c_str(),
                     viewName.c_str(), viewReason.c_str());
        const auto shortName = [](const std::string& path) {
            return std::filesystem::path(path).filename().string();
        };
        showFailure(shortName(name) + " saved; cannot write " + shortName(viewName) + ": " +
                    viewReason);
    }
}

} // namespace host
