/*
 * Checks the two routes by which a key in the window reaches the program's console. Key presses go
 * through translateWindowKey, which answers with console bytes, a host action or nothing; text
 * input goes through cp437FromUtf8, which turns UTF-8 into code page 437 bytes. The two share no
 * state here, but they divide the keyboard between them: a plain "a" must give nothing on the
 * first route because the second one types it. A key moved from one table to the other therefore
 * needs a change on both sides.
 */
#include "host/display/keymap_cp437.h"
#include "host/display/window/keymap_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::HostKey;
using host::WindowKeyAction;

// The bytes are held as int so that a failed comparison prints numbers and not characters. The
// default for hostKey lets the typing cases leave it out.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    std::uint16_t modifiers;
    WindowKeyAction action;
    std::vector<int> bytes;
    HostKey hostKey = HostKey::screenshot; // with WindowKeyAction::hostKey
};

// Keys without a character give two bytes, a zero and then the scan code, so Up is {0, 72}. Ctrl
// with a letter gives the letter's place in the alphabet: A is 1, C is 3 and Z is 26, with or
// without Shift.
const KeyCase keyCases[] = {
    {"Esc", SDLK_ESCAPE, KMOD_NONE, WindowKeyAction::type, {27}},
    {"Enter", SDLK_RETURN, KMOD_NONE, WindowKeyAction::type, {13}},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, WindowKeyAction::type, {13}},
    {"Tab", SDLK_TAB, KMOD_NONE, WindowKeyAction::type, {9}},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, WindowKeyAction::type, {8}},
    {"Up", SDLK_UP, KMOD_NONE, WindowKeyAction::type, {0, 72}},
    {"Down", SDLK_DOWN, KMOD_NONE, WindowKeyAction::type, {0, 80}},
    {"Left", SDLK_LEFT, KMOD_NONE, WindowKeyAction::type, {0, 75}},
    {"Right with Shift", SDLK_RIGHT, KMOD_LSHIFT, WindowKeyAction::type, {0, 77}},
    {"Home", SDLK_HOME, KMOD_NONE, WindowKeyAction::type, {0, 71}},
    {"End", SDLK_END, KMOD_NONE, WindowKeyAction::type, {0, 79}},
    {"Page Up", SDLK_PAGEUP, KMOD_NONE, WindowKeyAction::type, {0, 73}},
    {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, WindowKeyAction::type, {0, 81}},
    {"Insert", SDLK_INSERT, KMOD_NONE, WindowKeyAction::type, {0, 82}},
    {"Delete", SDLK_DELETE, KMOD_NONE, WindowKeyAction::type, {0, 83}},
    {"F1", SDLK_F1, KMOD_NONE, WindowKeyAction::type, {0, 59}},
    {"F4", SDLK_F4, KMOD_NONE, WindowKeyAction::type, {0, 62}},
    // The host's second keys.
    {"F5", SDLK_F5, KMOD_NONE, WindowKeyAction::hostKey, {}, HostKey::screenshot},
    {"F6", SDLK_F6, KMOD_NONE, WindowKeyAction::hostKey, {}, HostKey::recording},
    {"F7", SDLK_F7, KMOD_NONE, WindowKeyAction::hostKey, {}, HostKey::fullScreen},
    {"F8", SDLK_F8, KMOD_NONE, WindowKeyAction::hostKey, {}, HostKey::paletteView},
    {"F9", SDLK_F9, KMOD_NONE, WindowKeyAction::hostKey, {}, HostKey::recording},
    {"F10", SDLK_F10, KMOD_NONE, WindowKeyAction::type, {0, 68}},
    {"Ctrl+A", SDLK_a, KMOD_LCTRL, WindowKeyAction::type, {1}},
    {"Ctrl+Z", SDLK_z, KMOD_RCTRL, WindowKeyAction::type, {26}},
    {"Ctrl+Shift+C", SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, WindowKeyAction::type, {3}},
    {"F12 takes a screenshot",
     SDLK_F12,
     KMOD_NONE,
     WindowKeyAction::hostKey,
     {},
     HostKey::screenshot},
    {"Alt+Enter", SDLK_RETURN, KMOD_LALT, WindowKeyAction::hostKey, {}, HostKey::fullScreen},
    {"Alt+keypad Enter",
     SDLK_KP_ENTER,
     KMOD_RALT,
     WindowKeyAction::hostKey,
     {},
     HostKey::fullScreen},
    // Printable keys arrive as text input; their key presses give nothing, or they would be
    // typed twice.
    {"a", SDLK_a, KMOD_NONE, WindowKeyAction::none, {}},
    {"Shift+1", SDLK_1, KMOD_LSHIFT, WindowKeyAction::none, {}},
    {"space", SDLK_SPACE, KMOD_NONE, WindowKeyAction::none, {}},
    {"Ctrl+1 is no control character", SDLK_1, KMOD_LCTRL, WindowKeyAction::none, {}},
    {"Alt+Ctrl+A (AltGr on some layouts)",
     SDLK_a,
     KMOD_LCTRL | KMOD_LALT,
     WindowKeyAction::none,
     {}},
    {"F11 shows the palette view",
     SDLK_F11,
     KMOD_NONE,
     WindowKeyAction::hostKey,
     {},
     HostKey::paletteView},
    {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, WindowKeyAction::none, {}},
};

TEST(WindowKeys, KeyPressesGiveTheConsoleBytes) {
    for (const KeyCase& c : keyCases) {
        host::WindowKey key = host::translateWindowKey(c.key, c.modifiers);
        // The length comes from key.count, since a zero byte cannot mark the end: {0, 72} begins
        // with one. A count of 0 gives the empty vector that host actions and ignored keys expect.
        std::vector<int> bytes(key.bytes, key.bytes + key.count);
        EXPECT_EQ(key.action, c.action) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
        // For other actions the case's hostKey is just the default, so comparing it would test
        // nothing that was asked for.
        if (c.action == WindowKeyAction::hostKey) {
            EXPECT_EQ(key.hostKey, c.hostKey) << c.name;
        }
    }
}

struct TextCase {
    const char* text;
    std::string bytes;
};

TEST(WindowKeys, TextInputGivesCodePage437Bytes) {
    // The literal "é" reaches the decoder as the two bytes C3 A9 and must come out as the single
    // byte 82. The "\xFF" case is written as two adjoining literals because a hex escape would
    // otherwise take in the "a" that follows. Characters that cannot be typed vanish without
    // harming their neighbours, as "a€b" shows.
    const TextCase cases[] = {
        {"q", "q"},
        {"Q", "Q"},
        {"%", "%"},
        {"~", "~"},
        {"é", "\x82"},
        {"Ü", "\x9A"},
        {"ß", "\xE1"},
        {"£", "\x9C"},
        {"ab", "ab"}, // one event may carry several characters
        {"€", ""},    // not in the code page: nothing is typed
        {"a€b", "ab"},
        {"\xC3", ""}, // cut off
        {"\xFF"
         "a",
         "a"},            // malformed bytes are skipped
        {"\xC0\xAF", ""}, // overlong form of '/'
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(host::cp437FromUtf8(c.text), c.bytes) << c.text;
    }
}

} // namespace
