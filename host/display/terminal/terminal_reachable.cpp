// Whether the terminal display can be had at all, asked before its module is loaded.
#include "host/display/terminal/display_terminal.h"

#include <unistd.h>

namespace host {

bool terminalDisplayReachable() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

} // namespace host
