// The emulated screen in the text terminal that runs the program.
#pragma once

#include "host/display/display.h"
#include "host/settings.h"
#include "pc/machine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// How the terminal display draws the screen: block symbols, or the pixels through one of the
// terminal graphics protocols.
enum class TerminalProtocol { symbols, sixel, kitty, iterm2 };

// The terminal setting's value: a protocol, or auto (the best the terminal supports: an unset
// protocol); nullopt when it is neither.
std::optional<std::optional<TerminalProtocol>> parseTerminalProtocol(std::string_view text);

// Why the terminal display cannot be had here: standard input or output is no terminal, or the
// terminal cannot place the cursor (TERM unset, dumb: terminal_kind.h); empty when it can.
std::string terminalDisplayRefusal();
bool terminalDisplayReachable(); // terminalDisplayRefusal() is empty

// The terminal display (its module's maker); null with the reason when there is no terminal
// to use. While the screen is in mode 13h the terminal is in raw mode on its alternate screen and
// the program's output (standard output and error, where they are the terminal) is held back; it is
// printed when text mode returns. Stopped by SIGTSTP, SIGTTIN or SIGTTOU it gives the terminal back
// (the output stays held); at SIGCONT it takes it again and draws it all. The picture is drawn in
// half blocks of two colours a cell (terminal_cells.h) or, where the terminal shows pixels
// (protocol unset: the best it supports, see terminal_detect.h), in a graphics protocol at 4:3 or,
// with squarePixels, 320x200. It reads the terminal setting and squarePixels.
std::unique_ptr<Display> makeTerminalDisplay(const DisplayOptions& options, std::string& message);

// The cells of the picture in a terminal of columns x rows whose cells are cellWidth wide for
// cellHeight high (in any one unit, each below 2^32): the largest 4:3 picture that fits, centred,
// of at most one cell per pixel of the screen (320 columns and 200 rows).
struct PictureCells {
    int left = 0, top = 0, columns = 0, rows = 0;
    bool operator==(const PictureCells&) const = default;
};
PictureCells placeTerminalPicture(int columns, int rows, std::int64_t cellWidth,
                                  std::int64_t cellHeight);

} // namespace host
