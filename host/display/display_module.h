// The one entry point of each display module (window.so, terminal.so), which the program loads
// only when that display is chosen, so that a headless run never loads SDL2, X11, libchafa or
// GLib. A module calls back into the program's own host and PC code (exported by the program),
// so there is one copy of every piece of state.
#pragma once

#include "host/display/terminal/display_terminal.h"
#include "host/display/window/display_window.h"

#include <memory>
#include <string>

namespace host {

// Raised whenever anything that crosses between the program and a module changes: these
// records, Display, the options or the makers' contracts.
constexpr int DISPLAY_MODULE_INTERFACE = 1;

// What an entry point returns. interface and version come first in every edition, so that the
// program can refuse a module of another version or interface before it uses anything else.
struct WindowModule {
    int interface;
    const char* version; // the version of the program the module was built with
    std::unique_ptr<Display> (*make)(const WindowOptions& options, std::string& message);
};
struct TerminalModule {
    int interface;
    const char* version;
    std::unique_ptr<Display> (*make)(const TerminalOptions& options, std::string& message);
};

} // namespace host

extern "C" {
const host::WindowModule* ripplexWindowModule();
const host::TerminalModule* ripplexTerminalModule();
}
