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
    {"F1", pcScanF(1), true},
    {"F2", pcScanF(2), true},
    {"F3", pcScanF(3), true},
    {"F4", pcScanF(4), true},
    {"F5", pcScanF(5), true},
    {"F6", pcScanF(6), true},
    {"F7", pcScanF(7), true},
    {"F8", pcScanF(8), true},
    {"F9", pcScanF(9), true},
    {"F10", pcScanF(10), true},
};

} // namespace

namespace host {

std::optional<BrowserKey> browserNamedKey(std::string_view name) {
    if (name == "F11") {
        return BrowserKey{{0, 0}, 0, HostKey::paletteView};
    }
    if (name == "F12") {
        return BrowserKey{{0, 0}, 0, HostKey::screenshot};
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
    return BrowserKey{{static_cast<std::uint8_t>(letter[0] - 'a' + 1), 0}, 1, std::nullopt};
}

} // namespace host
