/*
 * Turns a frame of palette indices into escape sequences that show it as a real image in a
 * terminal. Placement comes first: a cell size is chosen, then the largest whole scale that fits
 * and the cells the picture covers. Drawing then uses that placement to enlarge the frame, move
 * the cursor, encode the pixels for the protocol in use and, if needed, wrap the result for tmux.
 * No state is kept between calls, so the placement passed to the drawing functions must be the one
 * the pixel buffer was sized by.
 */
#include "host/display/terminal/terminal_graphics.h"

#include "host/media/png_write.h"
#include "host/media/screen_colours.h"
#include "host/media/screenshot.h"
#include "host/screen_geometry.h"
#include "pc/pc.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Larger pictures only cost output: at four times, 1280x960, a frame is already megabytes.
constexpr int MAX_SCALE = 4;
// A multiple of 4, so that a cut never falls inside a base64 group; the protocol demands this of
// every chunk but the last.
constexpr std::size_t KITTY_CHUNK = 4096; // the most base64 bytes in one kitty command

// Packs three bytes into 24 bits and emits four 6-bit digits; missing bytes count as zero and
// their digits become '='. The single byte 0x4D gives "TQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
        text += DIGITS[(group >> 18) & 63];
        text += DIGITS[(group >> 12) & 63];
        text += left > 1 ? DIGITS[(group >> 6) & 63] : '=';
        text += left > 2 ? DIGITS[group & 63] : '=';
    }
    return text;
}

std::vector<std::uint8_t> indexedPng(const std::uint8_t* pixels, int width, int height,
                                     const pc::DacTable& dac) {
    return host::encodeIndexedPng(pixels, width, height, host::expandPalette(dac));
}

void appendSixelRun(std::string& out, char sixel, int count) {
    // A repeat costs at least three characters, so it saves nothing until the run reaches four:
    // "!4~" against "~~~~".
    if (count >= 4) {
        char repeat[16];
        std::snprintf(repeat, sizeof repeat, "!%d", count);
        out += repeat;
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Draws bands of six rows, passing over each band once per colour that occurs in it, so that the
// passes together fill every pixel.
std::string sixel(const std::uint8_t* pixels, const host::PixelPicture& picture,
                  const pc::DacTable& dac) {
    const int width = picture.width, height = picture.height;
    char text[64];
    // P2 = 1: pixels not drawn keep what is there (every pixel is drawn).
    std::snprintf(text, sizeof text, "\x1bP0;1;0q\"1;1;%d;%d", width, height);
    std::string out = text;
    for (int i = 0; i < 256; ++i) {
        const auto percent = [&](int component) {
            // Adding 31, half of 63 rounded down, rounds to the nearest percent: level 32 gives
            // 3231 / 63 = 51, level 63 gives 100.
            return ((dac[i * 3 + component] & 0x3F) * 100 + 31) / 63;
        };
        std::snprintf(text, sizeof text, "#%d;2;%d;%d;%d", i, percent(0), percent(1), percent(2));
        out += text;
    }
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width));
    for (int top = 0; top < height; top += 6) {
        // The last band may be short, and reading six rows there would run past the pixels: a
        // height of 200 leaves 2 rows after 33 bands.
        const int bandRows = std::min(6, height - top);
        std::bitset<256> present;
        for (int y = top; y < top + bandRows; ++y) {
            // Stepping by the scale misses no colour, because each source pixel fills that many
            // equal columns. This holds only for pixels enlarged as scaleFrame does it.
            for (int x = 0; x < width; x += picture.scale) {
                present.set(pixels[static_cast<std::size_t>(y) * width + x]);
            }
        }
        bool first = true;
        for (int colour = 0; colour < 256; ++colour) {
            if (!present.test(static_cast<std::size_t>(colour))) {
                continue;
            }
            std::fill(bits.begin(), bits.end(), 0);
            int last = -1; // the last column with a pixel of the colour
            for (int row = 0; row < bandRows; ++row) {
                const std::uint8_t* line = pixels + static_cast<std::size_t>(top + row) * width;
                for (int x = 0; x < width; ++x) {
                    if (line[x] == colour) {
                        // The band's top row is bit 0. A column with the colour in rows 0 and 2
                        // holds 5, sent below as character 63 + 5, 'D'.
                        bits[static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(1 << row);
                        last = std::max(last, x);
                    }
                }
            }
            if (!first) {
                out += '$'; // back to the band's start for the next colour
            }
            first = false;
            std::snprintf(text, sizeof text, "#%d", colour);
            out += text;
            int run = 0;
            char runSixel = 0;
            // Stopping at the last used column leaves out the blank tail. A colour marked present
            // has at least one such column, so the run flushed after the loop is never empty.
            for (int x = 0; x <= last; ++x) {
                const char value = static_cast<char>(63 + bits[static_cast<std::size_t>(x)]);
                if (run > 0 && value != runSixel) {
                    appendSixelRun(out, runSixel, run);
                    run = 0;
                }
                runSixel = value;
                ++run;
            }
            appendSixelRun(out, runSixel, run);
        }
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

std::string kitty(const std::uint8_t* pixels, const host::PixelPicture& picture,
                  const pc::DacTable& dac) {
    const std::string data = base64(indexedPng(pixels, picture.width, picture.height, dac));
    std::string out;
    // Image 1 replaced each time; q=2: no answers; C=1: the cursor stays.
    for (std::size_t at = 0; at < data.size() || at == 0; at += KITTY_CHUNK) {
        // With 5000 bytes, the first chunk says m=1 and the second, from 4096, says m=0. Exactly
        // 4096 bytes make a single chunk with m=0.
        const bool more = at + KITTY_CHUNK < data.size();
        // Only the first chunk carries the image's keys; the later ones just continue its data.
        out += at == 0 ? "\x1b_Ga=T,f=100,i=1,q=2,C=1," : "\x1b_G";
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, KITTY_CHUNK);
        out += "\x1b\\";
    }
    return out;
}

std::string iterm2(const std::uint8_t* pixels, const host::PixelPicture& picture,
                   const pc::DacTable& dac) {
    const std::vector<std::uint8_t> png = indexedPng(pixels, picture.width, picture.height, dac);
    char text[160];
    // The size announced is that of the PNG itself, not of its longer base64 text.
    std::snprintf(text, sizeof text,
                  "\x1b]1337;File=inline=1;size=%zu;width=%dpx;height=%dpx;"
                  "preserveAspectRatio=0;doNotMoveCursor=1:",
                  png.size(), picture.width, picture.height);
    return text + base64(png) + "\a";
}

} // namespace

namespace host {

// For 80 x 25 cells of 10 x 20 pixels at 4:3, the width allows 800 / 320 = 2 and the height 24 *
// 20 / 240 = 2. The picture is then 640 x 480, covering 64 x 24 cells from left 8, top 0.
PixelPicture placePixelPicture(int columns, int rows, int cellWidth, int cellHeight,
                               bool squarePixels) {
    PixelPicture picture;
    if (columns <= 0 || rows <= 1 || cellWidth <= 0 || cellHeight <= 0) {
        return picture;
    }
    const int shapeHeight = shownHeight(squarePixels);
    const int scale = std::min(
        {MAX_SCALE, columns * cellWidth / PC_SCREEN_WIDTH, (rows - 1) * cellHeight / shapeHeight});
    if (scale < 1) {
        return picture;
    }
    picture.scale = scale;
    picture.width = PC_SCREEN_WIDTH * scale;
    picture.height = shapeHeight * scale;
    // Rounded up, since a partly covered cell is still taken: 640 pixels in cells 9 wide need 72
    // columns.
    picture.columns = (picture.width + cellWidth - 1) / cellWidth;
    picture.rows = (picture.height + cellHeight - 1) / cellHeight;
    picture.left = (columns - picture.columns) / 2;
    picture.top = (rows - 1 - picture.rows) / 2;
    return picture;
}

PixelPicture placeTerminalPixels(int columns, int rows, int pixelWidth, int pixelHeight,
                                 const TerminalGraphics& graphics, bool squarePixels) {
    if (graphics.protocol == TerminalProtocol::symbols || columns <= 0 || rows <= 0) {
        return {};
    }
    int cellWidth = ASSUMED_CELL_WIDTH, cellHeight = ASSUMED_CELL_HEIGHT;
    if (pixelWidth > 0 && pixelHeight > 0) {
        // Division drops any leftover pixels. With fewer pixels than cells it gives 0, which
        // placePixelPicture answers with scale 0.
        cellWidth = pixelWidth / columns;
        cellHeight = pixelHeight / rows;
    } else if (graphics.cellWidth > 0 && graphics.cellHeight > 0) {
        cellWidth = graphics.cellWidth;
        cellHeight = graphics.cellHeight;
    }
    return placePixelPicture(columns, rows, cellWidth, cellHeight, squarePixels);
}

void appendPicture(std::string& out, const PixelPicture& picture, const std::uint8_t* frame,
                   const pc::DacTable& dac, const TerminalGraphics& graphics) {
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(picture.width) * picture.height);
    scaleFrame(frame, picture, scaled.data());
    char sequence[32];
    // Placement counts cells from 0, the cursor sequence from 1.
    std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", picture.top + 1, picture.left + 1);
    out += sequence;
    const std::string image = encodePicture(graphics.protocol, scaled.data(), picture, dac);
    // Only the image is wrapped. The cursor move stays outside, so tmux itself applies it within
    // its own pane.
    out += graphics.passthrough ? wrapForTmux(image) : image;
}

void scaleFrame(const std::uint8_t* frame, const PixelPicture& picture, std::uint8_t* out) {
    // The shape is recovered from the height: at scale 2, 400 means square pixels, while 480 means
    // the rows go through aspectSourceRow.
    const bool square = picture.height == PC_SCREEN_HEIGHT * picture.scale;
    for (int y = 0; y < picture.height; ++y) {
        const int shapeRow = y / picture.scale;
        const int sourceRow = square ? shapeRow : aspectSourceRow(shapeRow);
        const std::uint8_t* source = frame + static_cast<std::size_t>(sourceRow) * PC_SCREEN_WIDTH;
        std::uint8_t* line = out + static_cast<std::size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            line[x] = source[x / picture.scale];
        }
    }
}

std::string encodePicture(TerminalProtocol protocol, const std::uint8_t* pixels,
                          const PixelPicture& picture, const pc::DacTable& dac) {
    switch (protocol) {
    case TerminalProtocol::sixel:
        return sixel(pixels, picture, dac);
    case TerminalProtocol::kitty:
        return kitty(pixels, picture, dac);
    case TerminalProtocol::iterm2:
        return iterm2(pixels, picture, dac);
    case TerminalProtocol::symbols:
        break;
    }
    return "";
}

std::string wrapForTmux(const std::string& sequence) {
    std::string out = "\x1bPtmux;";
    for (char c : sequence) {
        // Each escape is doubled, as tmux expects; otherwise the terminator inside the image's own
        // sequence would end the wrapper early.
        if (c == '\x1b') {
            out += '\x1b';
        }
        out += c;
    }
    return out + "\x1b\\";
}

std::string clearPictures(TerminalProtocol protocol, bool passthrough) {
    std::string out;
    // Kitty images live apart from the text and need a delete command of their own; for the other
    // protocols the screen erase has to do.
    if (protocol == TerminalProtocol::kitty) {
        const std::string erase = "\x1b_Ga=d,d=A,q=2\x1b\\";
        out += passthrough ? wrapForTmux(erase) : erase;
    }
    return out + "\x1b[2J";
}

} // namespace host
