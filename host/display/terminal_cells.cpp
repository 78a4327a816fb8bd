#include "terminal_cells.h"

#include <algorithm>
#include <charconv>

namespace pc {

namespace {

constexpr char UPPER_HALF_BLOCK[] = "\xe2\x96\x80"; // U+2580 in UTF-8

// Where one pixel column falls among the cell columns: all of it in first, or split between
// first and the column after it.
struct ColumnShare {
    int first = 0;
    std::uint32_t weightFirst = 0, weightNext = 0;
};

void appendNumber(std::string& out, unsigned value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void appendColour(std::string& out, const char* layer, std::uint32_t colour) {
    out += layer;
    appendNumber(out, (colour >> 16) & 0xFF);
    out += ';';
    appendNumber(out, (colour >> 8) & 0xFF);
    out += ';';
    appendNumber(out, colour & 0xFF);
}

} // namespace

// Each half cell's colour is the mean of the screen over its area: a pixel that lies partly in
// it counts by the part of its area inside. In units of 1/columns of a pixel across and
// 1/(2 rows) of a pixel down, a pixel is columns x 2 rows units and every half cell
// PC_SCREEN_WIDTH x PC_SCREEN_HEIGHT, so the weights are whole numbers and every half cell's
// sum 64,000 of them; the mean is rounded to the nearest.
void screenAsHalfBlocks(const std::uint8_t* frame, const RgbPalette& palette, int columns, int rows,
                        std::vector<HalfBlockCell>& cells) {
    cells.clear();
    if (columns <= 0 || rows <= 0) {
        return;
    }
    columns = std::min(columns, PC_SCREEN_WIDTH);
    rows = std::min(rows, PC_SCREEN_HEIGHT);
    const int halves = 2 * rows;
    const auto width = static_cast<std::uint32_t>(columns);
    std::vector<ColumnShare> shares(PC_SCREEN_WIDTH);
    for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
        const std::uint32_t start = x * width, end = start + width;
        const std::uint32_t first = start / PC_SCREEN_WIDTH;
        const std::uint32_t boundary = (first + 1) * PC_SCREEN_WIDTH;
        shares[x].first = static_cast<int>(first);
        shares[x].weightFirst = std::min(end, boundary) - start;
        shares[x].weightNext = end > boundary ? end - boundary : 0;
    }
    // A row's sums per cell column, then each half cell's sums: red, green, blue.
    std::vector<std::uint32_t> rowSums(3 * width);
    std::vector<std::uint32_t> sums(3 * width * halves, 0);
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        std::fill(rowSums.begin(), rowSums.end(), 0);
        const std::uint8_t* pixel = frame + y * PC_SCREEN_WIDTH;
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
            const std::uint8_t* rgb = &palette[pixel[x] * 3];
            const ColumnShare share = shares[x];
            std::uint32_t* sum = &rowSums[3 * share.first];
            for (int c = 0; c < 3; ++c) {
                sum[c] += share.weightFirst * rgb[c];
            }
            if (share.weightNext != 0) {
                for (int c = 0; c < 3; ++c) {
                    sum[3 + c] += share.weightNext * rgb[c];
                }
            }
        }
        const int start = y * halves, end = start + halves;
        for (int half = start / PC_SCREEN_HEIGHT; half * PC_SCREEN_HEIGHT < end; ++half) {
            const std::uint32_t weight =
                static_cast<std::uint32_t>(std::min((half + 1) * PC_SCREEN_HEIGHT, end) -
                                           std::max(half * PC_SCREEN_HEIGHT, start));
            std::uint32_t* sum = &sums[3 * width * half];
            for (std::uint32_t i = 0; i < 3 * width; ++i) {
                sum[i] += weight * rowSums[i];
            }
        }
    }
    constexpr std::uint32_t AREA = PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT;
    auto colour = [&](int half, int column) {
        const std::uint32_t* sum = &sums[3 * (width * half + column)];
        std::uint32_t packed = 0;
        for (int c = 0; c < 3; ++c) {
            packed = packed << 8 | (sum[c] + AREA / 2) / AREA;
        }
        return packed;
    };
    cells.resize(static_cast<std::size_t>(columns) * rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            cells[y * columns + x] = {colour(2 * y, x), colour(2 * y + 1, x)};
        }
    }
}

void appendHalfBlocks(std::string& out, const PictureCells& place,
                      const std::vector<HalfBlockCell>& cells, ShownCells& shown, bool everything) {
    const bool all = everything || !(shown.place == place) || shown.cells.size() != cells.size();
    int nextX = -1, nextY = -1; // where the cursor is after the last cell drawn
    bool coloured = false;      // the colours of the last cell drawn are set
    HalfBlockCell last;
    for (int y = 0; y < place.rows; ++y) {
        for (int x = 0; x < place.columns; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * place.columns + x;
            const HalfBlockCell cell = cells[i];
            if (!all && shown.cells[i] == cell) {
                continue;
            }
            if (x != nextX || y != nextY) {
                out += "\x1b[";
                appendNumber(out, static_cast<unsigned>(place.top + y + 1));
                out += ';';
                appendNumber(out, static_cast<unsigned>(place.left + x + 1));
                out += 'H';
            }
            const bool newTop = !coloured || cell.top != last.top;
            const bool newBottom = !coloured || cell.bottom != last.bottom;
            if (newTop || newBottom) {
                out += "\x1b[";
                if (newTop) {
                    appendColour(out, "38;2;", cell.top);
                }
                if (newBottom) {
                    appendColour(out, newTop ? ";48;2;" : "48;2;", cell.bottom);
                }
                out += 'm';
            }
            out += UPPER_HALF_BLOCK;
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

} // namespace pc
