#include "keymap_window.h"

namespace {

struct ExtendedKey {
    SDL_Keycode key;
    std::uint8_t scanCode;
};

// The PC scan codes that follow the zero byte.
constexpr ExtendedKey extendedKeys[] = {
    {SDLK_UP, 72},  {SDLK_DOWN, 80},   {SDLK_LEFT, 75},     {SDLK_RIGHT, 77},  {SDLK_HOME, 71},
    {SDLK_END, 79}, {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    {SDLK_F1, 59},  {SDLK_F2, 60},     {SDLK_F3, 61},       {SDLK_F4, 62},     {SDLK_F5, 63},
    {SDLK_F6, 64},  {SDLK_F7, 65},     {SDLK_F8, 66},       {SDLK_F9, 67},     {SDLK_F10, 68},
};

struct PlainKey {
    SDL_Keycode key;
    std::uint8_t byte;
};

constexpr PlainKey plainKeys[] = {
    {SDLK_ESCAPE, 27}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_TAB, 9}, {SDLK_BACKSPACE, 8},
};

pc::WindowKey typed(std::uint8_t first, std::uint8_t second, int count) {
    pc::WindowKey result;
    result.action = pc::WindowKeyAction::type;
    result.bytes[0] = first;
    result.bytes[1] = second;
    result.count = count;
    return result;
}

} // namespace

namespace pc {

WindowKey translateWindowKey(SDL_Keycode key, std::uint16_t modifiers) {
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
        return {WindowKeyAction::toggleFullscreen, {0, 0}, 0};
    }
    if (key == SDLK_F12) {
        return {WindowKeyAction::screenshot, {0, 0}, 0};
    }
    if (key == SDLK_F11) {
        return {WindowKeyAction::paletteView, {0, 0}, 0};
    }
    for (const PlainKey& plain : plainKeys) {
        if (plain.key == key) {
            return typed(plain.byte, 0, 1);
        }
    }
    for (const ExtendedKey& extended : extendedKeys) {
        if (extended.key == key) {
            return typed(0, extended.scanCode, 2);
        }
    }
    // Ctrl with a letter gives a control character, which the window's text input leaves out.
    // Keycodes follow the layout, so Ctrl+A is 1 wherever the layout puts the A.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        return typed(static_cast<std::uint8_t>(key - SDLK_a + 1), 0, 1);
    }
    return {};
}

} // namespace pc
