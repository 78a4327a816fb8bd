// The screen as character cells of a text terminal: each cell an upper half block whose
// foreground is the colour of its top half and whose background that of its bottom half, and
// the escape sequences that bring a terminal from the cells it shows to the next ones.
#pragma once

#include "host/display/terminal/display_terminal.h"
#include "host/media/screen_colours.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// One cell's two colours as 0xRRGGBB.
struct HalfBlockCell {
    std::uint32_t top = 0, bottom = 0;
    bool operator==(const HalfBlockCell&) const = default;
};

// The screen (frame memory, PC_FRAME_BYTES indices, through palette) as columns x rows cells,
// row by row, top row first; columns at most PC_SCREEN_WIDTH and rows at most PC_SCREEN_HEIGHT.
// cells gets columns * rows entries; nothing for an empty grid. previous, when given, is the
// frame that cells were made from with the same palette and grid: only what changed is made
// again (cells of another size are made whole).
void screenAsHalfBlocks(const std::uint8_t* frame, const RgbPalette& palette, int columns, int rows,
                        std::vector<HalfBlockCell>& cells, const std::uint8_t* previous = nullptr);

// The cells a terminal shows, as last drawn by appendHalfBlocks.
struct ShownCells {
    PictureCells place;
    std::vector<HalfBlockCell> cells; // empty: nothing known to be shown
};

// Appends what draws cells (place.columns x place.rows, as screenAsHalfBlocks gives them) at
// place, 0-based from the terminal's top left: every cell when everything is set or shown
// holds another place, else only the cells that differ from shown. A cursor move comes only
// where the next cell drawn is not the one after the last, colours only where they differ
// from the last cell drawn; the attributes are reset after the last. shown becomes the cells.
void appendHalfBlocks(std::string& out, const PictureCells& place,
                      const std::vector<HalfBlockCell>& cells, ShownCells& shown, bool everything);

} // namespace host
