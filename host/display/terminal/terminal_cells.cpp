#include "host/display/terminal/terminal_cells.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace host {

namespace {

constexpr char UPPER_HALF_BLOCK[] = "\xe2\x96\x80"; // U+2580 in UTF-8

// Red, green and blue in lanes of 21 bits, so that one addition sums all three: a column of
// pixels' weighted sum over one half cell stays below 2^21 in each.
constexpr int LANE_BITS = 21;
constexpr std::uint64_t LANE_MASK = (std::uint64_t{1} << LANE_BITS) - 1;

// The part of a line of pixels (a row or a column of the screen) that one cell or half cell
// covers: first and last (the same pixel when it lies within one) with the parts of them
// inside, and the whole pixels in between.
struct Span {
    int first = 0, last = 0;
    std::uint64_t weightFirst = 0, weightLast = 0;
};

// Part number part of a line cut into parts of partUnits units, on pixels of pixelUnits units.
Span spanOf(int part, std::uint32_t partUnits, std::uint32_t pixelUnits) {
    const std::uint32_t start = part * partUnits, end = start + partUnits;
    Span span;
    span.first = static_cast<int>(start / pixelUnits);
    span.last = static_cast<int>((end - 1) / pixelUnits);
    span.weightFirst = std::min(end, (span.first + 1) * pixelUnits) - start;
    span.weightLast = span.last > span.first ? end - span.last * pixelUnits : 0;
    return span;
}

// The components 0 to 255 in decimal, each followed by ';': most of what is written is colours.
struct Decimal {
    char text[4];
    std::uint8_t length;
};
constexpr std::array<Decimal, 256> DECIMALS = [] {
    std::array<Decimal, 256> table{};
    for (int value = 0; value < 256; ++value) {
        Decimal& decimal = table[value];
        if (value >= 100) {
            decimal.text[decimal.length++] = static_cast<char>('0' + value / 100);
        }
        if (value >= 10) {
            decimal.text[decimal.length++] = static_cast<char>('0' + value / 10 % 10);
        }
        decimal.text[decimal.length++] = static_cast<char>('0' + value % 10);
        decimal.text[decimal.length++] = ';';
    }
    return table;
}();

// A cell's cursor move, colours and symbol, built in place and appended at once.
class CellText {
  public:
    void move(int row, int column) {
        put("\x1b[");
        at_ = std::to_chars(at_, end(), row).ptr;
        put(";");
        at_ = std::to_chars(at_, end(), column).ptr;
        put("H");
    }
    // layer (such as "38;2;"), then the colour's red;green;blue.
    void colour(std::string_view layer, std::uint32_t colour) {
        put(layer);
        for (int shift = 16; shift >= 0; shift -= 8) {
            const Decimal& decimal = DECIMALS[colour >> shift & 0xFF];
            std::memcpy(at_, decimal.text, sizeof decimal.text);
            at_ += decimal.length;
        }
        --at_; // the last ';'
    }
    void put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void appendTo(std::string& out) {
        out.append(text_, at_);
        at_ = text_;
    }

  private:
    char* end() { return text_ + sizeof text_; }
    char text_[96]; // a move of two 10-digit numbers, both colours and the symbol fit
    char* at_ = text_;
};

// The pieces of PIECE pixels of each row that differ from the previous frame, a bit each.
constexpr int PIECE = 8;
using ChangedPieces = std::array<std::uint64_t, PC_SCREEN_HEIGHT>;

void findChangedPieces(const std::uint8_t* frame, const std::uint8_t* previous,
                       ChangedPieces& changed) {
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        std::uint64_t bits = 0;
        for (int piece = 0; piece < PC_SCREEN_WIDTH / PIECE; ++piece) {
            std::uint64_t now, before;
            std::memcpy(&now, frame + y * PC_SCREEN_WIDTH + piece * PIECE, PIECE);
            std::memcpy(&before, previous + y * PC_SCREEN_WIDTH + piece * PIECE, PIECE);
            bits |= std::uint64_t{now != before} << piece;
        }
        changed[y] = bits;
    }
}

// Each pixel column's sum down a row of half cells: red and blue in the halves of one word,
// green in another (the sums across a cell need more than a lane).
using ColumnSums = std::array<std::uint64_t, PC_SCREEN_WIDTH>;

// The sums of the pixel columns in the pieces needed, down the half cells' span down.
inline void sumColumns(const std::uint8_t* frame, const std::array<std::uint64_t, 256>& lanes,
                       const Span& down, int halves, std::uint64_t needed, ColumnSums& redBlue,
                       ColumnSums& green) {
    const std::uint8_t* first = frame + down.first * PC_SCREEN_WIDTH;
    const std::uint8_t* last = frame + down.last * PC_SCREEN_WIDTH;
    for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
        if ((needed >> (x / PIECE) & 1) == 0) {
            x += PIECE - 1;
            continue;
        }
        std::uint64_t whole = 0;
        for (const std::uint8_t* pixel = first + PC_SCREEN_WIDTH + x; pixel < last;
             pixel += PC_SCREEN_WIDTH) {
            whole += lanes[*pixel];
        }
        const std::uint64_t sum = down.weightFirst * lanes[first[x]] +
                                  down.weightLast * lanes[last[x]] +
                                  static_cast<std::uint64_t>(halves) * whole;
        redBlue[x] = (sum & LANE_MASK) | (sum >> 2 * LANE_BITS << 32);
        green[x] = sum >> LANE_BITS & LANE_MASK;
    }
}

// The colour of a half cell over the column sums of its span across, of a row width cells wide.
inline std::uint32_t meanAcross(const Span& span, std::uint32_t width, const ColumnSums& redBlue,
                                const ColumnSums& green) {
    constexpr std::uint32_t AREA = PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT;
    constexpr std::uint64_t LOW = 0xFFFFFFFF;
    const auto mean = [](std::uint64_t sum) {
        return static_cast<std::uint32_t>((sum + AREA / 2) / AREA);
    };
    std::uint64_t wholeRedBlue = 0, wholeGreen = 0;
    for (int i = span.first + 1; i < span.last; ++i) {
        wholeRedBlue += redBlue[i];
        wholeGreen += green[i];
    }
    const std::uint64_t rb = span.weightFirst * redBlue[span.first] +
                             span.weightLast * redBlue[span.last] + width * wholeRedBlue;
    const std::uint64_t g = span.weightFirst * green[span.first] +
                            span.weightLast * green[span.last] + width * wholeGreen;
    return mean(rb & LOW) << 16 | mean(g) << 8 | mean(rb >> 32);
}

} // namespace

// Each half cell's colour is the mean of the screen over its area: a pixel that lies partly in
// it counts by the part of its area inside. In units of 1/columns of a pixel across and
// 1/(2 rows) of a pixel down, a pixel is columns x 2 rows units and every half cell
// PC_SCREEN_WIDTH x PC_SCREEN_HEIGHT, so the weights are whole numbers and every half cell's
// sum 64,000 of them; the mean is rounded to the nearest. Each row of half cells first sums
// the screen's pixel columns down its height, then those sums across each cell's width.
// Given the previous frame, only the half cells over pieces of 8 pixels that changed are
// made again.
void screenAsHalfBlocks(const std::uint8_t* frame, const RgbPalette& palette, int columns, int rows,
                        std::vector<HalfBlockCell>& cells, const std::uint8_t* previous) {
    if (columns <= 0 || rows <= 0) {
        cells.clear();
        return;
    }
    columns = std::min(columns, PC_SCREEN_WIDTH);
    rows = std::min(rows, PC_SCREEN_HEIGHT);
    const int halves = 2 * rows;
    const auto width = static_cast<std::uint32_t>(columns);
    if (cells.size() != static_cast<std::size_t>(columns) * rows) {
        previous = nullptr;
        cells.assign(static_cast<std::size_t>(columns) * rows, {});
    }
    ChangedPieces changed;
    changed.fill(~std::uint64_t{0});
    if (previous != nullptr) {
        findChangedPieces(frame, previous, changed);
    }
    std::array<std::uint64_t, 256> lanes;
    for (int i = 0; i < 256; ++i) {
        lanes[i] = std::uint64_t{palette[i * 3]} | std::uint64_t{palette[i * 3 + 1]} << LANE_BITS |
                   std::uint64_t{palette[i * 3 + 2]} << 2 * LANE_BITS;
    }
    std::vector<Span> across(width);
    std::vector<std::uint64_t> pieces(width); // the pieces each cell column lies over
    for (std::uint32_t x = 0; x < width; ++x) {
        across[x] = spanOf(static_cast<int>(x), PC_SCREEN_WIDTH, width);
        const int firstPiece = across[x].first / PIECE, lastPiece = across[x].last / PIECE;
        pieces[x] = ((std::uint64_t{2} << (lastPiece - firstPiece)) - 1) << firstPiece;
    }
    ColumnSums redBlue, green;
    for (int half = 0; half < halves; ++half) {
        const Span down = spanOf(half, PC_SCREEN_HEIGHT, static_cast<std::uint32_t>(halves));
        std::uint64_t changedHere = 0;
        for (int y = down.first; y <= down.last; ++y) {
            changedHere |= changed[y];
        }
        // The pieces whose column sums the changed cells need.
        std::uint64_t needed = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            if ((pieces[x] & changedHere) != 0) {
                needed |= pieces[x];
            }
        }
        if (needed == 0) {
            continue;
        }
        sumColumns(frame, lanes, down, halves, needed, redBlue, green);
        HalfBlockCell* row = &cells[static_cast<std::size_t>(half / 2) * width];
        for (std::uint32_t x = 0; x < width; ++x) {
            if ((pieces[x] & changedHere) != 0) {
                (half % 2 == 0 ? row[x].top : row[x].bottom) =
                    meanAcross(across[x], width, redBlue, green);
            }
        }
    }
}

void appendHalfBlocks(std::string& out, const PictureCells& place,
                      const std::vector<HalfBlockCell>& cells, ShownCells& shown, bool everything) {
    const bool all = everything || !(shown.place == place) || shown.cells.size() != cells.size();
    int nextX = -1, nextY = -1; // where the cursor is after the last cell drawn
    bool coloured = false;      // the colours of the last cell drawn are set
    HalfBlockCell last;
    CellText text;
    for (int y = 0; y < place.rows; ++y) {
        for (int x = 0; x < place.columns; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * place.columns + x;
            const HalfBlockCell cell = cells[i];
            if (!all && shown.cells[i] == cell) {
                continue;
            }
            if (x != nextX || y != nextY) {
                text.move(place.top + y + 1, place.left + x + 1);
            }
            const bool newTop = !coloured || cell.top != last.top;
            const bool newBottom = !coloured || cell.bottom != last.bottom;
            if (newTop || newBottom) {
                text.put("\x1b[");
                if (newTop) {
                    text.colour("38;2;", cell.top);
                }
                if (newBottom) {
                    text.colour(newTop ? ";48;2;" : "48;2;", cell.bottom);
                }
                text.put("m");
            }
            text.put(UPPER_HALF_BLOCK);
            text.appendTo(out);
            last = cell;
            coloured = true;
            nextX = x + 1;
            nextY = y;
        }
    }
    if (coloured) {
        out += "\x1b[0m";
    }
    shown.place = place;
    shown.cells = cells;
}

} // namespace host
