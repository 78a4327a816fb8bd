/*
 * Turns the key names sent by the page into the bytes the DOS console would deliver, or into one
 * of the host's own keys, which carry no bytes. A plain key gives one byte, an extended one
 * PC_KEY_EXTENDED and its scan code. Nothing is kept between calls, and an unknown name gives
 * nullopt, so the caller decides whether that is an error.
 */
#include "host/display/browser/browser_keys.h"

#include "pc/pc.h"

namespace {

struct NamedKey {
    std::string_view name;
    std::uint8_t byte;
    bool extended; // 0, then byte as the scan code
};

constexpr NamedKey namedKeys[] = {
    {"Escape", 27, false},
    {"Enter", 13, false},
    {"Tab", 9, false},
    {"Backspace", 8, false},
    {"ArrowUp", PC_SCAN_UP, true},
    {"ArrowDown", PC_SCAN_DOWN, true},
    {"ArrowLeft", PC_SCAN_LEFT, true},
    {"ArrowRight", PC_SCAN_RIGHT, true},
    {"Home", PC_SCAN_HOME, true},
    {"End", PC_SCAN_END, true},
    {"PageUp", PC_SCAN_PAGE_UP, true},
    {"PageDown", PC_SCAN_PAGE_DOWN, true},
    {"Insert", PC_SCAN_INSERT, true},
    {"Delete", PC_SCAN_DELETE, true},
};

} // namespace

namespace host {

std::optional<BrowserKey> browserNamedKey(std::string_view name) {
    // F1 to F12: the host's keys where they are, else F1 to F10 as their scan codes.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] != '0') {
        int n = 0;
        // "F10" gives 1, then 10. A character that is no digit sets 99, and a digit after it only
        // makes that larger, so "Fx" and "Fx1" both end far outside 1 to 10.
        for (char digit : name.substr(1)) {
            n = digit >= '0' && digit <= '9' ? n * 10 + (digit - '0') : 99;
        }
        // Asked first, so a function key the host claims is not passed on as a scan code.
        if (std::optional<HostKey> hostKey = hostKeyOfFunctionKey(n)) {
            return BrowserKey{{0, 0}, 0, hostKey};
        }
        if (n >= 1 && n <= 10) {
            return BrowserKey{{PC_KEY_EXTENDED, pcScanF(n)}, 2, std::nullopt};
        }
        return std::nullopt;
    }
    for (const NamedKey& key : namedKeys) {
        if (key.name == name) {
            if (key.extended) {
                return BrowserKey{{PC_KEY_EXTENDED, key.byte}, 2, std::nullopt};
            }
            return BrowserKey{{key.byte, 0}, 1, std::nullopt};
        }
    }
    return std::nullopt;
}

std::optional<BrowserKey> browserAltKey(std::string_view name) {
    if (name == "Enter") {
        return BrowserKey{{0, 0}, 0, HostKey::fullScreen};
    }
    return std::nullopt;
}

std::optional<BrowserKey> browserControlKey(std::string_view letter) {
    if (letter.size() != 1 || letter[0] < 'a' || letter[0] > 'z') {
        return std::nullopt;
    }
    // 'a' gives 1, 'c' 3 and 'z' 26.
    return BrowserKey{{static_cast<std::uint8_t>(letter[0] - 'a' + 1), 0}, 1, std::nullopt};
}

} // namespace host
