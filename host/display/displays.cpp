// The displays this build offers.
#include "host/display/displays.h"

#include "host/display/private/displays.h"
#include "host/display/terminal/display_terminal.h"
#include "host/display/wayland/display_wayland.h"
#include "host/display/window/display_window.h"
#include "host/terminal_text.h"

#include <cstdio>
#include <iterator>

namespace host {

const DisplayEntry DISPLAYS[] = {
    {DisplayKind::wayland, "wayland", waylandDisplayReachable},
    {DisplayKind::window, "window", windowDisplayMayBeInReach},
    {DisplayKind::terminal, "terminal", terminalDisplayReachable},
    {DisplayKind::browser, "browser", [] { return false; }}, // only when asked for by name
};
const std::size_t DISPLAY_COUNT = std::size(DISPLAYS);

namespace {

// The display from its module's maker: null with a one-line message when its module cannot be
// loaded (moduleFailed) or the display cannot be opened.
std::unique_ptr<Display> openFrom(const DisplayEntry& entry, const DisplayOptions& options,
                                  std::string& message, bool& moduleFailed) {
    std::string error;
    const DisplayModule* module = displayModule(entry.name, error);
    moduleFailed = module == nullptr;
    if (moduleFailed) {
        message = std::string("cannot load the ") + entry.name + " display (" +
                  escapeForTerminal(error) + ")";
        return nullptr;
    }
    return module->make(options, message);
}

} // namespace

bool openDisplay(const Settings& settings, std::unique_ptr<Display>& display,
                 std::string& message) {
    display = nullptr;
    DisplayOptions options;
    options.squarePixels = settings.squarePixels;
    options.integerScale = settings.integerScale;
    options.fullScreen = settings.fullScreen;
    options.terminalProtocol = settings.terminalProtocol;
    options.listen = settings.listen;
    bool moduleFailed = false;
    if (settings.display == DisplayKind::none) {
        return true;
    }
    if (settings.display == DisplayKind::automatic) {
        // A module only where its display may be in reach. A module that cannot be loaded is a
        // broken installation: said, then passed over as a display that cannot be opened here.
        for (const DisplayEntry& entry : DISPLAYS) {
            if (!entry.reachable()) {
                continue;
            }
            display = openFrom(entry, options, message, moduleFailed);
            if (moduleFailed) {
                std::fprintf(stderr, "ripplex: %s\n", message.c_str());
            }
            if (display) {
                break;
            }
        }
        message.clear();
        return true; // headless when none can be had
    }
    for (const DisplayEntry& entry : DISPLAYS) {
        if (entry.kind == settings.display) {
            display = openFrom(entry, options, message, moduleFailed);
            if (moduleFailed) {
                message =
                    std::string("ripplex: RIPPLEX_DISPLAY=\"") + entry.name + "\": " + message;
            }
            return display != nullptr;
        }
    }
    return false;
}

} // namespace host
