// The emulated screen in a web page: the program serves it over HTTP and a WebSocket to any
// number of browsers (at most MAX_VIEWERS at once), behind a token made at each start.
#pragma once

#include "host/display/display.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Where the browser display listens: the loopback on a free port unless the listen setting says.
struct ListenPlace {
    std::string address = "127.0.0.1"; // an IPv4 address, or IPv6 without brackets
    std::uint16_t port = 0;            // 0: a free one
    bool addressGiven = false;
};

// The listen setting's value, [address:]port (an IPv6 address in brackets); nullopt when
// malformed.
std::optional<ListenPlace> parseListenPlace(std::string_view text);

// The options that concern the browser display: the page shows the screen as the window would.
struct BrowserOptions {
    bool squarePixels = false;
    bool integerScale = false;
    ListenPlace listen;
};
BrowserOptions browserOptions(const DisplayOptions& options);

// The browser display, listening already (the listen setting) and its URL said on standard
// error; null with the reason when it cannot listen there.
std::unique_ptr<Display> makeBrowserDisplay(const DisplayOptions& options, std::string& message);

} // namespace host
