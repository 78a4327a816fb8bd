// The terminal module's entry point.
#include "host/display/display_module.h"

extern "C" const pc::TerminalModule* ripplexTerminalModule() {
    static const pc::TerminalModule module{pc::DISPLAY_MODULE_INTERFACE, RIPPLEX_VERSION,
                                           pc::makeTerminalDisplay};
    return &module;
}
