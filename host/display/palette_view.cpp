/*
 * Paints the palette view into a caller's pixel buffer and works out where a display puts it.
 * Drawing goes from back to front, each layer covering part of the one before: background, two
 * lines of counts, then for each entry its ring, swatch and index. The cell geometry is computed
 * in one place, which both the drawing and the plain swatch area build on. No state is kept, so
 * each call draws the whole view again.
 */
#include "host/display/palette_view.h"

#include "host/media/screen_colours.h"
#include "pc/pc.h"

#include <algorithm>
#include <string>

namespace {

constexpr int MARGIN = 4;
constexpr int CELL = 16;
// The grid ends at 20 + 16 * 16 = 276, which leaves the same margin of 4 below it in a height of
// 280. A change here or to CELL must keep the view's size in step.
constexpr int GRID_TOP = 20;
constexpr int LINE_HEIGHT = 7;
constexpr std::uint32_t TEXT = 0xFFFFFFFF;

// A 3x5 font of the characters the view writes: each row a 3-bit pattern, left bit first.
struct Glyph {
    char c;
    std::uint8_t rows[5];
};

// A character without an entry is drawn as a gap, so new wording in the view may need new glyphs.
constexpr Glyph glyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'G', {3, 4, 5, 5, 3}}, {'I', {7, 2, 2, 2, 7}}, {'M', {5, 7, 7, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}},
    {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'W', {5, 5, 7, 7, 5}}, {'/', {1, 1, 2, 4, 4}},
};

const Glyph* glyphOf(char c) {
    for (const Glyph& glyph : glyphs) {
        if (glyph.c == c) {
            return &glyph;
        }
    }
    return nullptr; // a blank
}

struct Canvas {
    std::uint32_t* pixels;
    int pitch;

    // Nothing is clipped: the rectangle must lie inside the buffer. The pitch counts pixels, not
    // bytes.
    void fill(int x, int y, int width, int height, std::uint32_t colour) {
        for (int row = y; row < y + height; ++row) {
            for (int column = x; column < x + width; ++column) {
                pixels[row * pitch + column] = colour;
            }
        }
    }

    void text(int x, int y, const std::string& line, std::uint32_t colour) {
        for (char c : line) {
            if (const Glyph* glyph = glyphOf(c)) {
                for (int row = 0; row < 5; ++row) {
                    for (int bit = 0; bit < 3; ++bit) {
                        // The mask goes 4, 2, 1 from left to right: a row of 6 lights the left two
                        // pixels.
                        if (glyph->rows[row] & (4 >> bit)) {
                            pixels[(y + row) * pitch + x + bit] = colour;
                        }
                    }
                }
            }
            // Three pixels and a gap, for blanks too.
            x += 4;
        }
    }
};

} // namespace

namespace host {

ViewPlace placePaletteView(int outWidth, int outHeight) {
    ViewPlace place;
    place.scale = std::max(1, outHeight / PALETTE_VIEW_HEIGHT);
    // For 1280 x 1080 the height allows 3, but 264 * 3 * 2 = 1584 is too wide; 2 needs 1056 and
    // stays.
    while (place.scale > 1 && PALETTE_VIEW_WIDTH * place.scale * 2 > outWidth) {
        --place.scale;
    }
    place.x = outWidth - PALETTE_VIEW_WIDTH * place.scale;
    // Centred, or at the top where it is taller than the output: its counts stay in sight.
    place.y = std::max(0, (outHeight - PALETTE_VIEW_HEIGHT * place.scale) / 2);
    return place;
}

std::uint32_t indexInk(std::uint32_t swatch) {
    const int r = (swatch >> 16) & 0xFF, g = (swatch >> 8) & 0xFF, b = swatch & 0xFF;
    // The weights add up to 100, so the threshold is scaled instead of dividing: full green gives
    // 15045 against 12800 and takes black ink, full red 7650 and takes white.
    return r * 30 + g * 59 + b * 11 >= 128 * 100 ? 0xFF000000 : 0xFFFFFFFF;
}

ViewRect paletteCell(int index) {
    return {MARGIN + (index % 16) * CELL, GRID_TOP + (index / 16) * CELL, CELL, CELL};
}

ViewRect paletteSwatchPlain(int index) {
    const ViewRect cell = paletteCell(index);
    // The digits fill rows 2 to 6 of the cell, so the area from row 8 to row 14 is clear of them
    // and of the ring.
    return {cell.x + 1, cell.y + 8, CELL - 2, CELL - 9};
}

std::bitset<256> entriesInUse(const std::uint8_t* frame) {
    std::bitset<256> used;
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        used.set(frame[i]);
    }
    return used;
}

void drawPaletteView(std::uint32_t* pixels, int pitch, const pc::DacTable& dac,
                     const std::uint8_t* frame, const pc::DacActivity& activity) {
    Canvas canvas{pixels, pitch};
    canvas.fill(0, 0, PALETTE_VIEW_WIDTH, PALETTE_VIEW_HEIGHT, PALETTE_BACKGROUND);
    const std::bitset<256> used = entriesInUse(frame);
    canvas.text(MARGIN, MARGIN,
                "PROGRAMMED " + std::to_string(activity.programmed.count()) + "/256  USED " +
                    std::to_string(used.count()),
                TEXT);
    canvas.text(MARGIN, MARGIN + LINE_HEIGHT, "WRITES " + std::to_string(activity.entryWrites),
                TEXT);
    for (int index = 0; index < 256; ++index) {
        const ViewRect cell = paletteCell(index);
        // Fills the whole cell; the swatch, one pixel smaller on each side, leaves only the ring
        // of it.
        canvas.fill(cell.x, cell.y, cell.width, cell.height,
                    used.test(index) ? PALETTE_RING_USED : PALETTE_RING_UNUSED);
        const std::uint32_t swatch = entryColour(dac, index);
        canvas.fill(cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2, swatch);
        canvas.text(cell.x + 2, cell.y + 2, std::to_string(index), indexInk(swatch));
    }
}

} // namespace host
