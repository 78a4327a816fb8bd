// The window module's record.
#include "host/display/display_module.h"
#include "host/display/window/display_window.h"

RIPPLEX_DISPLAY_MODULE_TELLING(window, host::makeWindowDisplay, host::tellWindowStartFailure)
