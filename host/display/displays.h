// Choosing and opening the display the settings ask for.
#pragma once

#include "host/display/display.h"
#include "host/display/terminal/display_terminal.h"
#include "host/display/window/display_window.h"
#include "host/settings.h"

#include <memory>
#include <string>

namespace host {

// The display the settings ask for: null for none. False with a one-line message when that
// display cannot be opened here.
bool openDisplay(const Settings& settings, std::unique_ptr<Display>& display, std::string& message);

// The makers of the window and terminal displays. The program loads each from its module
// (display_modules.cpp) the first time it is asked for (again after a failure): null, with the
// reason in error, when the module cannot be loaded. Builds that link the displays in (the tests)
// give them at once (displays_linked.cpp).
using WindowMaker = std::unique_ptr<Display> (*)(const WindowOptions&, std::string&);
using TerminalMaker = std::unique_ptr<Display> (*)(const TerminalOptions&, std::string&);
WindowMaker windowDisplayMaker(std::string& error);
TerminalMaker terminalDisplayMaker(std::string& error);

} // namespace host
