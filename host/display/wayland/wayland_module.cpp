// The Wayland module's record.
#include "host/display/display_module.h"
#include "host/display/wayland/display_wayland.h"

RIPPLEX_DISPLAY_MODULE(wayland, host::makeWaylandDisplay)
