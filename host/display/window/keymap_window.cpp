/*
 * Turns an SDL key press and its modifiers into a WindowKey: bytes to type, one of the host's own
 * keys, or nothing. translateWindowKey tries its cases in a fixed order and the first match wins:
 * host keys, then the two constant tables, then Ctrl with a letter. No state is kept here between
 * calls.
 */
#include "host/display/window/keymap_window.h"

#include "pc/pc.h"

namespace {

struct ExtendedKey {
    SDL_Keycode key;
    std::uint8_t scanCode;
};

// The PC scan codes that follow the zero byte.
constexpr ExtendedKey extendedKeys[] = {
    {SDLK_UP, PC_SCAN_UP},          {SDLK_DOWN, PC_SCAN_DOWN},
    {SDLK_LEFT, PC_SCAN_LEFT},      {SDLK_RIGHT, PC_SCAN_RIGHT},
    {SDLK_HOME, PC_SCAN_HOME},      {SDLK_END, PC_SCAN_END},
    {SDLK_PAGEUP, PC_SCAN_PAGE_UP}, {SDLK_PAGEDOWN, PC_SCAN_PAGE_DOWN},
    {SDLK_INSERT, PC_SCAN_INSERT},  {SDLK_DELETE, PC_SCAN_DELETE},
    {SDLK_F1, pcScanF(1)},          {SDLK_F2, pcScanF(2)},
    {SDLK_F3, pcScanF(3)},          {SDLK_F4, pcScanF(4)},
    {SDLK_F5, pcScanF(5)},          {SDLK_F6, pcScanF(6)},
    {SDLK_F7, pcScanF(7)},          {SDLK_F8, pcScanF(8)},
    {SDLK_F9, pcScanF(9)},          {SDLK_F10, pcScanF(10)},
};

struct PlainKey {
    SDL_Keycode key;
    std::uint8_t byte;
};

constexpr PlainKey plainKeys[] = {
    {SDLK_ESCAPE, 27}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_TAB, 9}, {SDLK_BACKSPACE, 8},
};

host::WindowKey typed(std::uint8_t first, std::uint8_t second, int count) {
    host::WindowKey result;
    result.action = host::WindowKeyAction::type;
    result.bytes[0] = first;
    result.bytes[1] = second;
    result.count = count;
    return result;
}

} // namespace

namespace host {

WindowKey translateWindowKey(SDL_Keycode key, std::uint16_t modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    // Tested before plainKeys, which holds both Enter keys and would otherwise type 13.
    if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
        return {WindowKeyAction::hostKey, HostKey::fullScreen, {0, 0}, 0};
    }
    // Relies on SDL numbering F1 to F12 in a row: F3 gives 1 + 2 = 3, and a key outside that range
    // gives 0.
    const int function =
        key >= SDLK_F1 && key <= SDLK_F12 ? 1 + static_cast<int>(key - SDLK_F1) : 0;
    // F1 to F10 are in extendedKeys too, so a function key that the host takes must return here,
    // before its scan code can be typed.
    if (std::optional<HostKey> host = hostKeyOfFunctionKey(function)) {
        return {WindowKeyAction::hostKey, *host, {0, 0}, 0};
    }
    for (const PlainKey& plain : plainKeys) {
        if (plain.key == key) {
            return typed(plain.byte, 0, 1);
        }
    }
    for (const ExtendedKey& extended : extendedKeys) {
        if (extended.key == key) {
            return typed(PC_KEY_EXTENDED, extended.scanCode, 2);
        }
    }
    // Ctrl with a letter gives a control character, which the window's text input leaves out.
    // Keycodes follow the layout, so Ctrl+A is 1 wherever the layout puts the A.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        // Ctrl+Z gives 25 + 1 = 26.
        return typed(static_cast<std::uint8_t>(key - SDLK_a + 1), 0, 1);
    }
    return {};
}

} // namespace host
