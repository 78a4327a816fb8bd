// The displays this build offers.
#include "displays.h"

#include "display_terminal.h"
#include "display_window.h"

namespace pc {

bool openDisplay(const Settings& settings, std::unique_ptr<Display>& display,
                 std::string& message) {
    display = nullptr;
    WindowOptions options;
    options.squarePixels = settings.squarePixels;
    options.integerScale = settings.integerScale;
    const TerminalOptions terminal{settings.terminalProtocol, settings.squarePixels};
    switch (settings.display) {
    case DisplayKind::none:
        return true;
    case DisplayKind::automatic:
        display = makeWindowDisplay(options, message);
        if (!display && terminalDisplayReachable()) {
            display = makeTerminalDisplay(terminal, message);
        }
        message.clear();
        return true; // headless when neither can be had
    case DisplayKind::window:
        display = makeWindowDisplay(options, message);
        return display != nullptr;
    case DisplayKind::terminal:
        display = makeTerminalDisplay(terminal, message);
        return display != nullptr;
    }
    return false;
}

} // namespace pc
