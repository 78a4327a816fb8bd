// The palette view in a text terminal: the 256 entries as 16 rows of 16 cells, each the entry's
// index on its colour, a * after the index (or, in a narrow terminal, the index underlined) of
// an entry the frame memory uses, below a line with the counts.
#pragma once

#include "pc/machine.h"

#include <cstdint>
#include <string>

namespace host {

constexpr int TERMINAL_VIEW_COLUMNS = 64;        // 16 cells of 4 columns
constexpr int TERMINAL_VIEW_NARROW_COLUMNS = 48; // 16 cells of 3 columns
constexpr int TERMINAL_VIEW_ROWS = 17;           // the counts, then 16 rows of cells

// The view's width in a terminal this many columns wide: 64 (cells of the index and a * for an
// entry in use), else 48 (cells of the index alone, underlined for an entry in use), else 0:
// the view does not fit, and a line saying so takes the terminal's first row instead.
int terminalViewColumns(int terminalColumns);

// Appends the escape sequences that draw the view, columns wide (64 or 48), with its top left
// corner at the terminal's 0-based column left and row top, showing only its first rows rows
// (the counts always first, cut to the view's width).
void appendTerminalPaletteView(std::string& out, int left, int top, int rows, int columns,
                               const pc::DacTable& dac, const std::uint8_t* frame,
                               const pc::DacActivity& activity);

// Appends the line that takes the view's place in a terminal too narrow for it, cut to the
// terminal's width, on its first row.
void appendTerminalViewTooNarrow(std::string& out, int terminalColumns);

} // namespace host
