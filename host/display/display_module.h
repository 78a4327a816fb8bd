// The record every display module (window.so, terminal.so, ...) gives through its one entry
// point, as a video driver's bootstrap table does. The program loads a module only when its
// display is chosen, so that a headless run never loads SDL2, X11, libchafa or GLib. A module
// calls back into the program's own host and PC code (exported by the program), so there is one
// copy of every piece of state.
#pragma once

#include "host/display/display.h"

#include <memory>
#include <string>

namespace host {

// Raised whenever anything that crosses between the program and a module changes: this record,
// Display, DisplayOptions or the maker's contract.
constexpr int DISPLAY_MODULE_INTERFACE = 6;

// The display, or null with a one-line message when it cannot be opened here.
using DisplayMaker = std::unique_ptr<Display> (*)(const DisplayOptions& options,
                                                  std::string& message);

// Shows why the program cannot start (the lines it wrote on standard error) where a user who
// launched it from the desktop sees it, and waits until it is read; false when it cannot.
using StartFailureTeller = bool (*)(const char* message);

// interface and version come first in every edition, so that the program can refuse a module
// of another version or interface before it uses anything else.
struct DisplayModule {
    int interface;
    const char* version; // the version of the program the module was built with
    const char* name;    // the display's name in the list of displays, and its module's file
    DisplayMaker make;
    StartFailureTeller tellStartFailure; // null where the display has no way to
};

// The entry point's name, the same in every module.
constexpr char DISPLAY_MODULE_ENTRY[] = "ripplexDisplayModule";

} // namespace host

// A display's NAME_module.cpp defines its record with this: the entry point in its module; in
// builds that link the displays in, a function of the display's own name (RIPPLEX_LINKED_DISPLAY
// set by host/display/CMakeLists.txt), which displays_linked.cpp lists.
#define RIPPLEX_DISPLAY_RECORD_NAME2(name) ripplexDisplayModule_##name
#define RIPPLEX_DISPLAY_RECORD_NAME(name) RIPPLEX_DISPLAY_RECORD_NAME2(name)
#ifdef RIPPLEX_LINKED_DISPLAY
#define RIPPLEX_DISPLAY_ENTRY RIPPLEX_DISPLAY_RECORD_NAME(RIPPLEX_LINKED_DISPLAY)
#else
#define RIPPLEX_DISPLAY_ENTRY ripplexDisplayModule
#endif
// RIPPLEX_DISPLAY_MODULE_TELLING gives the display's StartFailureTeller too.
#define RIPPLEX_DISPLAY_MODULE_TELLING(name, maker, teller)                                        \
    extern "C" const host::DisplayModule* RIPPLEX_DISPLAY_ENTRY() {                                \
        static const host::DisplayModule module{host::DISPLAY_MODULE_INTERFACE, RIPPLEX_VERSION,   \
                                                #name, maker, teller};                             \
        return &module;                                                                            \
    }
#define RIPPLEX_DISPLAY_MODULE(name, maker) RIPPLEX_DISPLAY_MODULE_TELLING(name, maker, nullptr)
