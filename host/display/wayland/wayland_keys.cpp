// The keys typed in the Wayland window, and the host's own keys there.
#include "host/display/palette_view.h"
#include "host/display/wayland/keymap_wayland.h"
#include "host/display/wayland/private/wayland_display.h"
#include "pc/pc.h"

#include <algorithm>

namespace host {

void WaylandDisplay::key(xkb_keysym_t symbol, const std::string& text, bool ctrl, bool alt,
                         bool repeat) {
    const WaylandKey key = translateWaylandKey(symbol, text, ctrl, alt);
    if (key.host) {
        if (!repeat) {
            actOnHostKey(*this, key.hostKey);
        }
        return;
    }
    for (char byte : key.bytes) {
        pc::typeKey(static_cast<std::uint8_t>(byte));
    }
}

// The compositor answers with a configuration of the new size.
void WaylandDisplay::toggleFullScreen() {
    if (frame_ == nullptr) {
        return;
    }
    if (fullScreen_) {
        libdecor_frame_unset_fullscreen(frame_);
    } else {
        libdecor_frame_set_fullscreen(frame_, nullptr);
    }
    dirty_ = true;
}

// Shows or hides the view: a window of its own size grows to the right by the view's width
// (and, shorter than the view, to its height), never past the output's width, and shrinks back
// by as much; full screen or maximized, the view takes its room from the screen.
void WaylandDisplay::togglePaletteView() {
    if (frame_ == nullptr) {
        return;
    }
    paletteShown_ = !paletteShown_;
    dirty_ = true;
    if (!libdecor_frame_is_floating(frame_)) {
        return;
    }
    if (!paletteShown_) {
        width_ = std::max(PC_SCREEN_WIDTH / 2, width_ - grownBy_);
        height_ = std::max(1, height_ - grownHeightBy_);
        grownBy_ = grownHeightBy_ = 0;
    } else if (grownBy_ == 0) {
        // The view's size in pixels, in the compositor's units (rounded up).
        const int view = PALETTE_VIEW_WIDTH * std::max(1, pixelHeight() / PALETTE_VIEW_HEIGHT);
        grownBy_ = (view + scale_ - 1) / scale_;
        grownHeightBy_ = std::max(0, (PALETTE_VIEW_HEIGHT + scale_ - 1) / scale_ - height_);
        if (connection_.outputWidth() > 0) {
            grownBy_ = std::clamp(connection_.outputWidth() - width_, 0, grownBy_);
        }
        width_ += grownBy_;
        height_ += grownHeightBy_;
    }
    floatWidth_ = width_;
    floatHeight_ = height_;
    commitSize(nullptr);
}

} // namespace host
