/*
 * Saves the screen and the display's own view as a pair of files; a failed view counts as a file
 * failure, yet the screenshot is still named.
 */
#include "host/display/view_screenshot.h"

#include "pc/machine.h"

#include <cstdio>
#include <string>

namespace host {

void takeScreenshotWithView(const PictureWriter& writeView) {
    std::string name, reason, viewReason;
    if (!writeScreenshot(name, reason, writeView, &viewReason)) {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: cannot write screenshot: %s\n", reason.c_str());
        return;
    }
    // Dropping the four characters of ".png" turns ripplex-0007.png into ripplex-0007-view.png.
    const std::string viewName = name.substr(0, name.size() - 4) + "-view.png";
    if (viewReason.empty()) {
        noteSaved("screenshot " + name + " and " + viewName);
    } else {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: screenshot %s; cannot write %s: %s\n", name.c_str(),
                     viewName.c_str(), viewReason.c_str());
    }
}

} // namespace host
