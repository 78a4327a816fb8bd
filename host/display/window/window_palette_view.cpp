// The room the palette view takes in the window.
#include "host/display/palette_view.h"
#include "host/display/window/private/window_display.h"

#include <algorithm>

namespace host {

// Shows or hides the view: the window grows to the right by the view's width, never past the
// desktop's usable width (moving left where the desktop would cut it off; what it cannot grow,
// the view takes from the screen's room), and shrinks back by as much. Full screen, the view
// takes its room from the screen; a window still grown from before is not grown again.
void WindowDisplay::togglePaletteView() {
    paletteShown_ = !paletteShown_;
    dirty_ = true;
    lastPresent_ = {};
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (!paletteShown_) {
        SDL_SetWindowSize(window_, std::max(PC_SCREEN_WIDTH / 2, width - grownBy_), height);
        grownBy_ = 0;
        return;
    }
    if (grownBy_ > 0) {
        return;
    }
    grownBy_ = PALETTE_VIEW_WIDTH * std::max(1, height / PALETTE_VIEW_HEIGHT);
    SDL_Rect usable;
    const bool bounded =
        SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) == 0;
    if (bounded) {
        // The window's frame (title bar, borders) counts against the desktop's width too.
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
        grownBy_ = std::clamp(usable.w - left - right - width, 0, grownBy_);
    }
    if (grownBy_ == 0) {
        return;
    }
    SDL_SetWindowSize(window_, width + grownBy_, height);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if (bounded && x + width + grownBy_ > usable.x + usable.w) {
        SDL_SetWindowPosition(window_, std::max(usable.x, usable.x + usable.w - width - grownBy_),
                              y);
    }
}

} // namespace host
