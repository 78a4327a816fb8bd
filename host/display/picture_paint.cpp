/*
 * Paints one output in two parts: the scaled screen on the left and, when shown, the palette view
 * on the right. The view's place is worked out first, because its left edge is the width left to
 * the screen.
 */
#include "host/display/picture_paint.h"

#include "host/display/palette_view.h"
#include "host/media/screen_colours.h"

#include <algorithm>

namespace host {

OutputRect PicturePainter::paint(const std::uint8_t frame[], const pc::DacTable& dac,
                                 const pc::DacActivity& activity, bool paletteShown,
                                 const PixelTarget& target, bool keep) {
    // Showing or hiding the view changes the screen's width, so the old pixels cannot be kept; the
    // comparison must come before viewPainted_ is updated.
    keep = keep && paletteShown == viewPainted_;
    viewPainted_ = paletteShown;
    std::uint32_t colours[256];
    entryColours(dac, colours);
    int screenWidth = target.width;
    ViewPlace view;
    if (paletteShown) {
        view = placePaletteView(target.width, target.height);
        // A view that starts left of the output leaves the screen no width, and the scaler is then
        // skipped.
        screenWidth = std::max(0, view.x);
    }
    OutputRect painted;
    if (screenWidth > 0 && target.height > 0) {
        painted = scaler_.draw(frame, colours, placePicture(screenWidth, target.height, fit_),
                               screenWidth, target.height, target.pixels, target.pitch, keep);
    }
    if (!paletteShown) {
        return painted;
    }
    view_.resize(static_cast<std::size_t>(PALETTE_VIEW_WIDTH) * PALETTE_VIEW_HEIGHT);
    drawPaletteView(view_.data(), PALETTE_VIEW_WIDTH, dac, frame, activity);
    // Right of the screen: the view where it lies, black elsewhere; cut at the output's edges.
    const int viewRight = view.x + PALETTE_VIEW_WIDTH * view.scale;
    const int viewBottom = view.y + PALETTE_VIEW_HEIGHT * view.scale;
    for (int y = 0; y < target.height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target.pixels) +
                                             static_cast<std::ptrdiff_t>(y) * target.pitch);
        // The fill starts at screenWidth, so the scaler's pixels stay untouched.
        std::fill(row + screenWidth, row + target.width, PALETTE_BACKGROUND);
        if (y < view.y || y >= viewBottom) {
            continue;
        }
        const std::uint32_t* source =
            view_.data() +
            static_cast<std::ptrdiff_t>((y - view.y) / view.scale) * PALETTE_VIEW_WIDTH;
        // At scale 2, output columns view.x and view.x + 1 both read source column 0.
        for (int x = std::max(screenWidth, view.x); x < std::min(target.width, viewRight); ++x) {
            row[x] = source[(x - view.x) / view.scale];
        }
    }
    // The right side is redrawn on every paint with the view, so the whole target is reported even
    // if the scaler wrote little.
    return {0, 0, target.width, target.height};
}

} // namespace host
