#include "host/display/wayland/keymap_wayland.h"

#include "host/display/keymap_cp437.h"
#include "pc/pc.h"

namespace {

struct ExtendedKey {
    xkb_keysym_t symbol;
    std::uint8_t scanCode;
};

// The PC scan codes that follow the zero byte, the keypad's too (as with Num Lock off).
constexpr ExtendedKey extendedKeys[] = {
    {XKB_KEY_Up, PC_SCAN_UP},
    {XKB_KEY_KP_Up, PC_SCAN_UP},
    {XKB_KEY_Down, PC_SCAN_DOWN},
    {XKB_KEY_KP_Down, PC_SCAN_DOWN},
    {XKB_KEY_Left, PC_SCAN_LEFT},
    {XKB_KEY_KP_Left, PC_SCAN_LEFT},
    {XKB_KEY_Right, PC_SCAN_RIGHT},
    {XKB_KEY_KP_Right, PC_SCAN_RIGHT},
    {XKB_KEY_Home, PC_SCAN_HOME},
    {XKB_KEY_KP_Home, PC_SCAN_HOME},
    {XKB_KEY_End, PC_SCAN_END},
    {XKB_KEY_KP_End, PC_SCAN_END},
    {XKB_KEY_Page_Up, PC_SCAN_PAGE_UP},
    {XKB_KEY_KP_Page_Up, PC_SCAN_PAGE_UP},
    {XKB_KEY_Page_Down, PC_SCAN_PAGE_DOWN},
    {XKB_KEY_KP_Page_Down, PC_SCAN_PAGE_DOWN},
    {XKB_KEY_Insert, PC_SCAN_INSERT},
    {XKB_KEY_KP_Insert, PC_SCAN_INSERT},
    {XKB_KEY_Delete, PC_SCAN_DELETE},
    {XKB_KEY_KP_Delete, PC_SCAN_DELETE},
};

struct PlainKey {
    xkb_keysym_t symbol;
    char byte;
};

constexpr PlainKey plainKeys[] = {
    {XKB_KEY_Escape, 27}, {XKB_KEY_Return, 13},      {XKB_KEY_KP_Enter, 13},
    {XKB_KEY_Tab, 9},     {XKB_KEY_ISO_Left_Tab, 9}, {XKB_KEY_BackSpace, 8},
};

host::WaylandKey typed(std::string bytes) {
    host::WaylandKey key;
    key.bytes = std::move(bytes);
    return key;
}

host::WaylandKey hostKey(host::HostKey which) {
    host::WaylandKey key;
    key.host = true;
    key.hostKey = which;
    return key;
}

} // namespace

namespace host {

WaylandKey translateWaylandKey(xkb_keysym_t symbol, std::string_view text, bool ctrl, bool alt) {
    if (alt && (symbol == XKB_KEY_Return || symbol == XKB_KEY_KP_Enter)) {
        return hostKey(HostKey::fullScreen);
    }
    if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F12) {
        const int n = 1 + static_cast<int>(symbol - XKB_KEY_F1);
        if (std::optional<HostKey> host = hostKeyOfFunctionKey(n)) {
            return hostKey(*host);
        }
        return typed({static_cast<char>(PC_KEY_EXTENDED), static_cast<char>(pcScanF(n))});
    }
    for (const PlainKey& plain : plainKeys) {
        if (plain.symbol == symbol) {
            return typed(std::string(1, plain.byte));
        }
    }
    for (const ExtendedKey& extended : extendedKeys) {
        if (extended.symbol == symbol) {
            return typed(
                {static_cast<char>(PC_KEY_EXTENDED), static_cast<char>(extended.scanCode)});
        }
    }
    // Ctrl with a letter gives a control character; the symbol follows the layout, so Ctrl+A is
    // 1 wherever the layout puts the A.
    if (ctrl && !alt) {
        const xkb_keysym_t lower = xkb_keysym_to_lower(symbol);
        if (lower >= XKB_KEY_a && lower <= XKB_KEY_z) {
            return typed(std::string(1, static_cast<char>(lower - XKB_KEY_a + 1)));
        }
    }
    // Any other key types its text in code page 437 (control characters have none there).
    return typed(cp437FromUtf8(text));
}

} // namespace host
