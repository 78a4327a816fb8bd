// Wayland key presses (the keymap's symbol and text) into console bytes and host keys.
#include "host/display/wayland/keymap_wayland.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::HostKey;

// One key press as translateWaylandKey takes it, with the result expected. The last two fields
// have defaults, so rows for keys that only type, or do nothing, leave them out.
struct KeyCase {
    const char* name;
    xkb_keysym_t symbol;
    const char* text; // what the keymap says the key types
    bool ctrl, alt;
    std::string bytes;
    bool host = false;
    // Compared only when host is true; in other rows this default is a filler.
    HostKey hostKey = HostKey::screenshot;
};

// The two bytes the console gives for a key without a character: a zero, then the scan code, so 72
// (Up) becomes 00 48 hex. The braced list keeps the leading zero, which would end a C string at
// once.
std::string extended(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}

TEST(WaylandKeys, GiveTheConsolesBytesOrTheHostsKeys) {
    // The text alone does not settle the result: Delete comes with 7f hex but must give 0 and 83,
    // and Enter's "\r" must type nothing when Alt is held. With Ctrl the text is already the
    // control byte, 1 for Ctrl+A, and passes through unless Alt is down too.
    const KeyCase cases[] = {
        {"Esc", XKB_KEY_Escape, "\x1b", false, false, "\x1b"},
        {"Enter", XKB_KEY_Return, "\r", false, false, "\r"},
        {"keypad Enter", XKB_KEY_KP_Enter, "\r", false, false, "\r"},
        {"Tab", XKB_KEY_Tab, "\t", false, false, "\t"},
        {"Shift+Tab", XKB_KEY_ISO_Left_Tab, "\t", false, false, "\t"},
        {"Backspace", XKB_KEY_BackSpace, "\b", false, false, "\b"},
        {"Up", XKB_KEY_Up, "", false, false, extended(72)},
        {"keypad Up without Num Lock", XKB_KEY_KP_Up, "", false, false, extended(72)},
        {"Page Down", XKB_KEY_Page_Down, "", false, false, extended(81)},
        {"Delete", XKB_KEY_Delete, "\x7f", false, false, extended(83)},
        {"F1", XKB_KEY_F1, "", false, false, extended(59)},
        {"F10", XKB_KEY_F10, "", false, false, extended(68)},
        {"F12", XKB_KEY_F12, "", false, false, "", true, HostKey::screenshot},
        {"F5", XKB_KEY_F5, "", false, false, "", true, HostKey::screenshot},
        {"F9", XKB_KEY_F9, "", false, false, "", true, HostKey::recording},
        {"F11", XKB_KEY_F11, "", false, false, "", true, HostKey::paletteView},
        {"F7", XKB_KEY_F7, "", false, false, "", true, HostKey::fullScreen},
        {"Alt+Enter", XKB_KEY_Return, "\r", false, true, "", true, HostKey::fullScreen},
        {"Alt+keypad Enter", XKB_KEY_KP_Enter, "\r", false, true, "", true, HostKey::fullScreen},
        {"a", XKB_KEY_a, "a", false, false, "a"},
        {"Shift+a", XKB_KEY_A, "A", false, false, "A"},
        {"space", XKB_KEY_space, " ", false, false, " "},
        {"é in code page 437", XKB_KEY_eacute, "\xc3\xa9", false, false, "\x82"},
        {"€, which code page 437 lacks", XKB_KEY_EuroSign, "\xe2\x82\xac", false, false, ""},
        {"Ctrl+A", XKB_KEY_a, "\x01", true, false, "\x01"},
        {"Ctrl+Shift+C", XKB_KEY_C, "\x03", true, false, "\x03"},
        {"Ctrl+Alt+A types nothing", XKB_KEY_a, "\x01", true, true, ""},
        {"Alt+x types x", XKB_KEY_x, "x", false, true, "x"},
        {"Shift alone", XKB_KEY_Shift_L, "", false, false, ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const host::WaylandKey key = host::translateWaylandKey(c.symbol, c.text, c.ctrl, c.alt);
        EXPECT_EQ(key.host, c.host);
        if (c.host) {
            EXPECT_EQ(key.hostKey, c.hostKey);
        }
        // Checked for host keys as well, whose rows expect an empty string: a key the host takes
        // must not also reach the program.
        EXPECT_EQ(key.bytes, c.bytes);
    }
}

} // namespace
