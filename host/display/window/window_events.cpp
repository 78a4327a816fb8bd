// The window's events: closing it, redrawing it, and the keys typed in it.
#include "host/display/keymap_cp437.h"
#include "host/display/window/keymap_window.h"
#include "host/display/window/private/window_display.h"
#include "pc/pc.h"

namespace host {

void WindowDisplay::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        reportEnding(1); // closing the window ends the program as Esc does
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            reportEnding(1);
            break;
        }
        dirty_ = true; // exposed, resized, moved between monitors: draw again
        break;
    case SDL_TEXTINPUT:
        for (char byte : cp437FromUtf8(event.text.text)) {
            pc::typeKey(static_cast<std::uint8_t>(byte));
        }
        break;
    case SDL_KEYDOWN:
        key(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
        break;
    default:
        break;
    }
}

void WindowDisplay::key(SDL_Keycode code, std::uint16_t modifiers, bool repeat) {
    WindowKey key = translateWindowKey(code, modifiers);
    switch (key.action) {
    case WindowKeyAction::type:
        for (int i = 0; i < key.count; ++i) {
            pc::typeKey(key.bytes[i]);
        }
        break;
    case WindowKeyAction::hostKey:
        if (!repeat) {
            actOnHostKey(*this, key.hostKey);
        }
        break;
    case WindowKeyAction::none:
        break;
    }
}

void WindowDisplay::toggleFullScreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

} // namespace host
