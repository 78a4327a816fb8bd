// Key scripts kept in files (RIPPLEX_KEYS=@path).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The longest script file read: longer than any session's log; what reads on for ever
// (/dev/zero) is stopped there.
constexpr std::size_t MAX_SCRIPT_BYTES = std::size_t{64} << 20;

// The path a RIPPLEX_KEYS value names: the rest of a value that starts with "@" and a character
// that is not a blank (no valid script does). Any other value is a script of its own.
std::optional<std::string> keyScriptFilePath(std::string_view value);

// The whole file at path; false with the reason when it cannot be read or holds more than
// MAX_SCRIPT_BYTES ("longer than 64 MiB").
bool readKeyScriptFile(const std::string& path, std::string& text, std::string& reason);

} // namespace host
