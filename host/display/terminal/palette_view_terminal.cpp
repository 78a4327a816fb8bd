/*
 * Builds the palette view as escape sequences appended to the caller's string, without writing to
 * the terminal: a line of counts, then coloured cells, cut off at the given height.
 */
#include "host/display/terminal/private/palette_view_terminal.h"

#include "host/display/palette_view.h"

#include <algorithm>
#include <cstdio>

namespace host {

void appendTerminalPaletteView(std::string& out, int left, int top, int rows,
                               const pc::DacTable& dac, const std::uint8_t* frame,
                               const pc::DacActivity& activity) {
    const std::bitset<256> used = entriesInUse(frame);
    char text[128];
    if (rows > 0) {
        std::snprintf(text, sizeof text,
                      "\x1b[%d;%dH\x1b[0mprogrammed %3zu/256 used %3zu writes %llu", top + 1,
                      left + 1, activity.programmed.count(), used.count(),
                      static_cast<unsigned long long>(activity.entryWrites));
        out += text;
        // The write count varies in width, so leftovers of a longer line are erased, up to the
        // terminal's right edge.
        out += "\x1b[K";
    }
    // The counts take one row: rows = 5 leaves four rows of cells, entries 0 to 63.
    for (int row = 0; row < 16 && row + 1 < rows; ++row) {
        std::snprintf(text, sizeof text, "\x1b[%d;%dH", top + row + 2, left + 1);
        out += text;
        for (int column = 0; column < 16; ++column) {
            const int index = row * 16 + column;
            const std::uint32_t colour = entryColour(dac, index);
            const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
            // One byte serves as red, green and blue, so the ink is a grey.
            const int ink = static_cast<int>(indexInk(colour) & 0xFF);
            std::snprintf(text, sizeof text, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm%3d%c", ink, ink,
                          ink, r, g, b, index, used.test(index) ? '*' : ' ');
            out += text;
        }
        out += "\x1b[0m";
    }
}

} // namespace host
