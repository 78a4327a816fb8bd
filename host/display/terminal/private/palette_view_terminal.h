// The palette view in a text terminal: the 256 entries as 16 rows of 16 cells, each the entry's
// index on its colour, a * after the index of an entry the frame memory uses, below a line with
// the counts.
#pragma once

#include "pc/machine.h"

#include <cstdint>
#include <string>

namespace host {

constexpr int TERMINAL_VIEW_COLUMNS = 64; // 16 cells of 4 columns
constexpr int TERMINAL_VIEW_ROWS = 17;    // the counts, then 16 rows of cells

// Appends the escape sequences that draw the view with its top left corner at the terminal's
// 0-based column left and row top, showing only its first rows rows.
void appendTerminalPaletteView(std::string& out, int left, int top, int rows,
                               const pc::DacTable& dac, const std::uint8_t* frame,
                               const pc::DacActivity& activity);

} // namespace host
