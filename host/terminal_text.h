// Text from outside (settings, paths, library messages) made safe to print on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The text with backslashes, double quotes, control characters and bytes outside ASCII
// escaped, so that it cannot act on a terminal.
std::string escapeForTerminal(std::string_view text);

// The text escaped and in double quotes; a text longer than QUOTED_BYTES shows only its first
// QUOTED_BYTES bytes, then `... (N bytes)`, so that a huge setting cannot flood a message.
constexpr std::size_t QUOTED_BYTES = 64;
std::string quoteForTerminal(std::string_view text);

} // namespace host
