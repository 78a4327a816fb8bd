// The browser module's entry point.
#include "host/display/display_module.h"

extern "C" const host::BrowserModule* ripplexBrowserModule() {
    static const host::BrowserModule module{host::DISPLAY_MODULE_INTERFACE, RIPPLEX_VERSION,
                                            host::makeBrowserDisplay};
    return &module;
}
