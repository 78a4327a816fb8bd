// Whether the terminal display can be had at all, asked before its module is loaded.
#include "host/display/terminal/display_terminal.h"

#include <unistd.h>

namespace pc {

bool terminalDisplayReachable() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

} // namespace pc
