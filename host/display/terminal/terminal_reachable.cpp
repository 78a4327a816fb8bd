// Whether the terminal display can be had at all, asked before its module is loaded.
#include "host/display/terminal/display_terminal.h"

#include "host/terminal_kind.h"
#include "host/terminal_text.h"

#include <cstdlib>
#include <unistd.h>

namespace host {

std::string terminalDisplayRefusal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return "standard input and output must both be a terminal";
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        return "TERM is not set: the terminal may not be able to place the cursor";
    }
    if (!terminalPlacesCursor(term)) {
        return "the terminal (TERM=" + quoteForTerminal(term) + ") cannot place the cursor";
    }
    return {};
}

bool terminalDisplayReachable() {
    return terminalDisplayRefusal().empty();
}

} // namespace host
