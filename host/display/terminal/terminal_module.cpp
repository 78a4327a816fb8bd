// The terminal module's entry point.
#include "host/display/display_module.h"

extern "C" const host::TerminalModule* ripplexTerminalModule() {
    static const host::TerminalModule module{host::DISPLAY_MODULE_INTERFACE, RIPPLEX_VERSION,
                                             host::makeTerminalDisplay};
    return &module;
}
