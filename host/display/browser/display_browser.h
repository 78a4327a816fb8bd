// The emulated screen in a web page: the program serves it over HTTP and a WebSocket to any
// number of browsers (at most MAX_VIEWERS at once), behind a token made at each start.
#pragma once

#include "host/display/display.h"

#include <memory>
#include <string>

namespace host {

// The browser display, listening already (options.listen) and its URL said on standard error;
// null with a one-line message when it cannot listen there. The page shows the screen as the
// window would with options.squarePixels and options.integerScale.
std::unique_ptr<Display> makeBrowserDisplay(const DisplayOptions& options, std::string& message);

} // namespace host
