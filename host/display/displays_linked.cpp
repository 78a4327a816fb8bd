// The window and terminal displays linked into the program itself (the tests): no module to load.
#include "host/display/displays.h"

namespace host {

WindowMaker windowDisplayMaker(std::string&) {
    return makeWindowDisplay;
}

TerminalMaker terminalDisplayMaker(std::string&) {
    return makeTerminalDisplay;
}

} // namespace host
