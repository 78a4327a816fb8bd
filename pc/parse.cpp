// The run-time's decimal conversions, independent of the host's locale.
#include "pc/pc.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::int32_t pcParseInt(const char* text) {
    const char* p = text;
    while (isSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate the magnitude, stopping at one past the largest 32-bit magnitude.
    constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    for (; isDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    if (negative) {
        return static_cast<std::int32_t>(-magnitude); // -2^31 fits
    }
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(magnitude);
}

double pcParseFloat(const char* text) {
    const char* p = text;
    while (isSpace(*p)) {
        ++p;
    }
    // Take exactly the decimal form: sign, digits, fraction, exponent. Hexadecimal, "inf"
    // and "nan" are not part of it and read as 0.
    const char* start = p;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    bool digits = false;
    for (; isDigit(*p); ++p) {
        digits = true;
    }
    if (*p == '.') {
        ++p;
        for (; isDigit(*p); ++p) {
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (isDigit(*q)) {
            while (isDigit(*q)) {
                ++q;
            }
            p = q;
        }
    }
    std::string number(start, p);
    return strtod_l(number.c_str(), nullptr, cLocale());
}
