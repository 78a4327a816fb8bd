// The palette view: the 256 DAC entries as a 16x16 grid of swatches with their indices, the
// entries the frame memory uses marked, and how many entries were programmed since the mode
// was set. Drawn by the host for a display; the machine sees nothing of it.
#pragma once

#include "host/media/screen_colours.h"
#include "pc/machine.h"

#include <bitset>
#include <cstdint>

namespace host {

// The view's size in its own pixels; a display enlarges it by whole numbers.
constexpr int PALETTE_VIEW_WIDTH = 264;
constexpr int PALETTE_VIEW_HEIGHT = 280;

struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where a display of outWidth x outHeight pixels shows the view: at its right, centred in
// height (at the top when the display is shorter than the view, so its counts stay in sight),
// enlarged by the largest whole number (at least 1) that fits the height and leaves at least half
// the width to the screen.
struct ViewPlace {
    int x = 0, y = 0, scale = 1;
};
ViewPlace placePaletteView(int outWidth, int outHeight);

// Entry index's cell: a one-pixel ring (white when the entry is in use, dark grey when not)
// around the swatch.
ViewRect paletteCell(int index);
// The part of the entry's swatch below its index, in the entry's colour alone.
ViewRect paletteSwatchPlain(int index);

constexpr std::uint32_t PALETTE_RING_USED = 0xFFFFFFFF;
constexpr std::uint32_t PALETTE_RING_UNUSED = 0xFF404040;
constexpr std::uint32_t PALETTE_BACKGROUND = 0xFF000000;

// The entries the frame memory shows.
std::bitset<256> entriesInUse(const std::uint8_t* frame);

// The colour an index is written in on its swatch: black on light swatches, white on dark.
std::uint32_t indexInk(std::uint32_t swatch);

// Draws the view of the DAC, the frame memory and the DAC's activity into ARGB pixels,
// PALETTE_VIEW_WIDTH x PALETTE_VIEW_HEIGHT, rows pitch pixels apart.
void drawPaletteView(std::uint32_t* pixels, int pitch, const pc::DacTable& dac,
                     const std::uint8_t* frame, const pc::DacActivity& activity);

} // namespace host
