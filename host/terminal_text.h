// Text from outside (settings, paths, library messages) made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The text with backslashes, double quotes, control characters and bytes outside ASCII
// escaped, so that it cannot act on a terminal.
std::string escapeForTerminal(std::string_view text);

} // namespace pc
