// The window module's entry point.
#include "host/display/display_module.h"

extern "C" const pc::WindowModule* ripplexWindowModule() {
    static const pc::WindowModule module{pc::DISPLAY_MODULE_INTERFACE, RIPPLEX_VERSION,
                                         pc::makeWindowDisplay};
    return &module;
}
