// The host's reading of plain numbers in settings and key scripts (the program's own decimal
// conversions are the run-time's: pcParseInt, pcParseFloat).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// A decimal number of digits only (no blanks, no sign, leading zeros allowed) from low to
// high; nullopt for anything else, however many digits it has.
std::optional<std::uint32_t> parseDigits(std::string_view text, std::uint32_t low,
                                         std::uint32_t high);

} // namespace host
