// The emulated screen in a web page: the program serves it over HTTP and a WebSocket to any
// number of browsers (at most MAX_VIEWERS at once), behind a token made at each start.
#pragma once

#include "host/display/display.h"
#include "host/settings.h"

#include <memory>
#include <string>

namespace host {

struct BrowserOptions {
    ListenPlace listen;
    bool squarePixels = false; // the page shows 320x200 as it is instead of 4:3
    bool integerScale = false; // the page enlarges by whole numbers only
    bool aspect = false;       // screenshots at 320x240, as the window's
};

// The browser display, listening already and its URL said on standard error; null with a
// one-line message when it cannot listen where asked.
std::unique_ptr<Display> makeBrowserDisplay(const BrowserOptions& options, std::string& message);

} // namespace host
