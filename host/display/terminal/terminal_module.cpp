// The terminal module's record.
#include "host/display/display_module.h"
#include "host/display/terminal/display_terminal.h"

RIPPLEX_DISPLAY_MODULE(terminal, host::makeTerminalDisplay)
