// The window module's entry point.
#include "host/display/display_module.h"

extern "C" const host::WindowModule* ripplexWindowModule() {
    static const host::WindowModule module{host::DISPLAY_MODULE_INTERFACE, RIPPLEX_VERSION,
                                           host::makeWindowDisplay};
    return &module;
}
