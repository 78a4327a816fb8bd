// The emulated screen as a terminal graphics protocol draws it: sixel, kitty or iTerm2, in
// exact pixels enlarged by a whole number.
#pragma once

#include "host/display/terminal/terminal_detect.h"
#include "pc/machine.h"

#include <cstdint>
#include <string>

namespace host {

// Assumed when the terminal does not tell its cell size.
constexpr int ASSUMED_CELL_WIDTH = 10;
constexpr int ASSUMED_CELL_HEIGHT = 20;

// The picture in a terminal of columns x rows cells of cellWidth x cellHeight pixels: the
// screen at 4:3 (320x240) or, squarePixels, 320x200, times scale, the largest whole number
// that fits above the last row (which stays free so that no protocol scrolls the screen);
// left, top, columns and rows the cells it covers, centred. Scale 0 where not even one screen
// pixel per terminal pixel fits.
struct PixelPicture {
    int scale = 0;
    int width = 0, height = 0; // in pixels
    int left = 0, top = 0, columns = 0, rows = 0;
    bool operator==(const PixelPicture&) const = default;
};
PixelPicture placePixelPicture(int columns, int rows, int cellWidth, int cellHeight,
                               bool squarePixels);

// The picture in a terminal of columns x rows cells, pixelWidth x pixelHeight pixels (0 when it
// does not say): in cells of that size, else of the size the terminal answered, else of the
// assumed size. Scale 0 with the symbols.
PixelPicture placeTerminalPixels(int columns, int rows, int pixelWidth, int pixelHeight,
                                 const TerminalGraphics& graphics, bool squarePixels);

// Appends to out the cursor's move to the picture's place and the picture of the frame (320x200
// DAC indices) in the graphics' protocol, wrapped for tmux where it passes it through.
void appendPicture(std::string& out, const PixelPicture& picture, const std::uint8_t* frame,
                   const pc::DacTable& dac, const TerminalGraphics& graphics);

// The frame (320x200 DAC indices) enlarged to the picture's width x height: whole multiples
// of each pixel, the rows of the 4:3 shape repeated as the captures repeat them.
void scaleFrame(const std::uint8_t* frame, const PixelPicture& picture, std::uint8_t* out);

// The escape sequence that draws the picture with its top left at the cursor and leaves the
// cursor there or below it. pixels are picture.width x picture.height DAC indices. Sixel
// colours are percentages of full intensity, the nearest to each 6-bit DAC level (at most
// 0.5% off); kitty and iTerm2 get an indexed PNG with the DAC's colours exactly.
std::string encodePicture(TerminalProtocol protocol, const std::uint8_t* pixels,
                          const PixelPicture& picture, const pc::DacTable& dac);

// The sequence wrapped so that tmux passes it to the terminal it runs in.
std::string wrapForTmux(const std::string& sequence);

// What erases the protocol's pictures (with the screen it is sent on).
std::string clearPictures(TerminalProtocol protocol, bool passthrough);

} // namespace host
