// Plain decimal numbers in settings and key scripts.
#include "host/parse_digits.h"

#include <cstdint>

namespace host {

std::optional<std::uint32_t> parseDigits(std::string_view text, std::uint32_t low,
                                         std::uint32_t high) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > high) {
            return std::nullopt; // stops before a long number can overflow
        }
    }
    if (value < low) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace host
