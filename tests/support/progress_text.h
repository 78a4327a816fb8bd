// The text of a start-up's progress as the host shows it: "working: 45% of 1.6 GiB, 4 s".
#pragma once

#include <cctype>
#include <string_view>

namespace ripplex {

// The digits at the front of text, taken off; -1 when there are none.
inline int takeNumber(std::string_view& text) {
    int number = -1;
    while (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) != 0) {
        number = (number < 0 ? 0 : number * 10) + (text[0] - '0');
        text.remove_prefix(1);
    }
    return number;
}

// Takes part off the front of text; false when text does not begin with it.
inline bool take(std::string_view& text, std::string_view part) {
    if (text.substr(0, part.size()) != part) {
        return false;
    }
    text.remove_prefix(part.size());
    return true;
}

// The share (percent) of a progress text of some GiB, or -1 when text is not one.
inline int progressShare(std::string_view text) {
    if (!take(text, "working: ")) {
        return -1;
    }
    const int share = takeNumber(text);
    const bool whole = take(text, "% of ") && takeNumber(text) >= 0 && take(text, ".") &&
                       takeNumber(text) >= 0 && take(text, " GiB, ") && takeNumber(text) >= 0 &&
                       take(text, " s") && text.empty();
    return whole ? share : -1;
}

} // namespace ripplex
