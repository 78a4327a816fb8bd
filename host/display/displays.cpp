// The displays this build offers.
#include "host/display/displays.h"

#include "host/display/window/window_drivers.h"
#include "host/terminal_text.h"

#include <cstdio>

namespace host {

namespace {

// The display from the maker that find gives: null with a one-line message when its module
// cannot be loaded (moduleFailed) or the display cannot be opened.
template <typename Maker, typename Options>
std::unique_ptr<Display> openFrom(Maker (*find)(std::string&), const char* name,
                                  const Options& options, std::string& message,
                                  bool& moduleFailed) {
    std::string error;
    const Maker make = find(error);
    moduleFailed = make == nullptr;
    if (moduleFailed) {
        message =
            std::string("cannot load the ") + name + " display (" + escapeForTerminal(error) + ")";
        return nullptr;
    }
    return make(options, message);
}

} // namespace

bool openDisplay(const Settings& settings, std::unique_ptr<Display>& display,
                 std::string& message) {
    display = nullptr;
    WindowOptions options;
    options.squarePixels = settings.squarePixels;
    options.integerScale = settings.integerScale;
    const TerminalOptions terminal{settings.terminalProtocol, settings.squarePixels};
    bool moduleFailed = false;
    switch (settings.display) {
    case DisplayKind::none:
        return true;
    case DisplayKind::automatic:
        // The window's module only where a graphical display may be in reach. A module that
        // cannot be loaded is a broken installation: said, then passed over as a display that
        // cannot be opened here.
        if (windowDisplayMayBeInReach()) {
            display = openFrom(windowDisplayMaker, "window", options, message, moduleFailed);
            if (moduleFailed) {
                std::fprintf(stderr, "ripplex: %s\n", message.c_str());
            }
        }
        if (!display && terminalDisplayReachable()) {
            display = openFrom(terminalDisplayMaker, "terminal", terminal, message, moduleFailed);
            if (moduleFailed) {
                std::fprintf(stderr, "ripplex: %s\n", message.c_str());
            }
        }
        message.clear();
        return true; // headless when neither can be had
    case DisplayKind::window:
        display = openFrom(windowDisplayMaker, "window", options, message, moduleFailed);
        if (moduleFailed) {
            message = "ripplex: RIPPLEX_DISPLAY=\"window\": " + message;
        }
        return display != nullptr;
    case DisplayKind::terminal:
        display = openFrom(terminalDisplayMaker, "terminal", terminal, message, moduleFailed);
        if (moduleFailed) {
            message = "ripplex: RIPPLEX_DISPLAY=\"terminal\": " + message;
        }
        return display != nullptr;
    }
    return false;
}

} // namespace host
