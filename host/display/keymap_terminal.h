// Terminal keys as the DOS console gives them: bytes from a terminal in raw mode, escape
// sequences for the cursor and function keys, UTF-8 characters.
#pragma once

#include "host/display/display.h"

#include <string>
#include <vector>

namespace host {

struct TerminalKeys {
    std::string bytes; // the console bytes, extended keys as 0 and their scan code
    // The host's keys in the order pressed (hostKeyOfFunctionKey), which the program does not see.
    std::vector<HostKey> hostKeys;
};

// Takes the complete keys from the front of pending, leaving there only the beginning of an
// escape sequence or of a UTF-8 character that may still be completed. With escapeTimedOut
// (no byte came for a while), what is left is taken as it stands: a lone Esc is Esc.
TerminalKeys decodeTerminalKeys(std::string& pending, bool escapeTimedOut);

} // namespace host
