#include "host/display/terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using host::HalfBlockCell;

// Just enough of a terminal to replay what appendHalfBlocks writes: cursor moves, truecolour
// attributes and their reset, upper half blocks. Anything else fails the test.
struct Screen {
    static constexpr int WIDTH = 40, HEIGHT = 20;
    std::vector<HalfBlockCell> cells;
    int x = 0, y = 0;
    HalfBlockCell ink{1, 1}; // 1: not a colour ever set (the fixtures use even components)
    int moves = 0, attributes = 0, blocks = 0;

    Screen() { cells.assign(WIDTH * HEIGHT, ink); }

    void play(std::string_view out) {
        moves = attributes = blocks = 0;
        while (!out.empty()) {
            if (out.substr(0, 3) == "\xe2\x96\x80") {
                ASSERT_TRUE(x < WIDTH && y < HEIGHT) << "a cell off the screen";
                ASSERT_NE(ink.top, 1u) << "a cell drawn before its colours";
                cells[y * WIDTH + x] = ink;
                ++x;
                ++blocks;
                out.remove_prefix(3);
                continue;
            }
            ASSERT_EQ(out.substr(0, 2), "\x1b[") << out;
            const std::size_t end = out.find_first_of("Hm");
            ASSERT_NE(end, std::string_view::npos) << out;
            std::vector<unsigned> numbers(1, 0);
            for (char c : out.substr(2, end - 2)) {
                if (c == ';') {
                    numbers.push_back(0);
                } else {
                    ASSERT_TRUE(c >= '0' && c <= '9') << out;
                    numbers.back() = numbers.back() * 10 + (c - '0');
                }
            }
            if (out[end] == 'H') {
                ASSERT_EQ(numbers.size(), 2u);
                y = static_cast<int>(numbers[0]) - 1;
                x = static_cast<int>(numbers[1]) - 1;
                ++moves;
            } else {
                ++attributes;
                for (std::size_t i = 0; i < numbers.size();) {
                    if (numbers[i] == 0) {
                        ink = {1, 1};
                        ++i;
                        continue;
                    }
                    ASSERT_TRUE(i + 4 < numbers.size() && numbers[i + 1] == 2) << out;
                    const std::uint32_t colour =
                        numbers[i + 2] << 16 | numbers[i + 3] << 8 | numbers[i + 4];
                    ASSERT_TRUE(numbers[i] == 38 || numbers[i] == 48) << out;
                    (numbers[i] == 38 ? ink.top : ink.bottom) = colour;
                    i += 5;
                }
            }
            out.remove_prefix(end + 1);
        }
    }

    // What the screen shows at place, row by row.
    std::vector<HalfBlockCell> at(const host::PictureCells& place) const {
        std::vector<HalfBlockCell> shown;
        for (int row = 0; row < place.rows; ++row) {
            for (int column = 0; column < place.columns; ++column) {
                shown.push_back(cells[(place.top + row) * WIDTH + place.left + column]);
            }
        }
        return shown;
    }
};

host::RgbPalette paletteOf(std::initializer_list<std::uint32_t> colours) {
    host::RgbPalette palette{};
    int index = 0;
    for (std::uint32_t colour : colours) {
        palette[index * 3] = static_cast<std::uint8_t>(colour >> 16);
        palette[index * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
        palette[index * 3 + 2] = static_cast<std::uint8_t>(colour);
        ++index;
    }
    return palette;
}

TEST(HalfBlocks, TheTopHalfIsTheForegroundAndTheBottomHalfTheBackground) {
    std::vector<std::uint8_t> frame(PC_FRAME_BYTES, 1);
    std::fill(frame.begin(), frame.begin() + PC_FRAME_BYTES / 2, 0); // the top 100 rows
    std::vector<HalfBlockCell> cells;
    host::screenAsHalfBlocks(frame.data(), paletteOf({0x102030, 0xA0B0C0}), 1, 1, cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0], (HalfBlockCell{0x102030, 0xA0B0C0}));
}

// 240 x 150 cells: a cell is 4/3 pixels wide and a half cell 2/3 of a pixel high, so most
// cells cover parts of pixels. The pixels' red alternates 0, 240 by column and their green by
// row; a pixel partly inside a half cell counts by the part of its area inside.
TEST(HalfBlocks, PixelsPartlyInsideAHalfCellCountByTheirAreaInside) {
    std::vector<std::uint8_t> frame(PC_FRAME_BYTES);
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
            frame[y * PC_SCREEN_WIDTH + x] = static_cast<std::uint8_t>((x & 1) | (y & 1) << 1);
        }
    }
    const host::RgbPalette palette = paletteOf({0x00001E, 0xF0001E, 0x00F01E, 0xF0F01E});
    std::vector<HalfBlockCell> cells;
    host::screenAsHalfBlocks(frame.data(), palette, 240, 150, cells);
    ASSERT_EQ(cells.size(), 240u * 150u);
    // Every 3 cells across cover 4 pixels: 1 + 1/3, 2/3 + 2/3, 1/3 + 1 of them.
    const std::uint32_t reds[] = {60, 120, 180};
    // Every 3 half cells down cover 2 rows: 2/3 of the first, 1/3 of each, 2/3 of the second.
    const std::uint32_t greens[] = {0, 120, 240};
    int wrong = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 240; ++x) {
            const HalfBlockCell expected{reds[x % 3] << 16 | greens[2 * y % 3] << 8 | 0x1E,
                                         reds[x % 3] << 16 | greens[(2 * y + 1) % 3] << 8 | 0x1E};
            if (!(cells[y * 240 + x] == expected) && wrong++ < 5) {
                ADD_FAILURE() << "cell " << x << "," << y << ": " << std::hex
                              << cells[y * 240 + x].top << "/" << cells[y * 240 + x].bottom
                              << " instead of " << expected.top << "/" << expected.bottom;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Made again from the previous frame, the cells are those made from scratch: changes at the
// edges of pieces, of cells and of half cells, and in rows a half cell covers only in part.
TEST(HalfBlocks, CellsMadeAgainFromThePreviousFrameAreThoseMadeWhole) {
    std::vector<std::uint8_t> before(PC_FRAME_BYTES);
    std::uint32_t seed = 12345;
    for (std::uint8_t& pixel : before) {
        seed = seed * 1103515245 + 12345;
        pixel = static_cast<std::uint8_t>(seed >> 24 & 3);
    }
    const host::RgbPalette palette = paletteOf({0x000000, 0xF00000, 0x00F000, 0x0000F0, 0xFFFFFF});
    const std::pair<int, int> changes[] = {{7, 0},    {8, 0},    {0, 199},   {319, 199},
                                           {106, 66}, {107, 67}, {213, 133}, {160, 100},
                                           {41, 13},  {300, 150}};
    const std::pair<int, int> grids[] = {{240, 150}, {133, 50}, {3, 3}, {320, 200}, {1, 1}};
    for (auto [columns, rows] : grids) {
        SCOPED_TRACE(testing::Message() << columns << "x" << rows);
        std::vector<HalfBlockCell> cells, whole;
        host::screenAsHalfBlocks(before.data(), palette, columns, rows, cells);
        const std::vector<HalfBlockCell> made = cells;
        std::vector<std::uint8_t> after = before;
        for (auto [x, y] : changes) {
            after[y * PC_SCREEN_WIDTH + x] = 4;
        }
        host::screenAsHalfBlocks(after.data(), palette, columns, rows, cells, before.data());
        host::screenAsHalfBlocks(after.data(), palette, columns, rows, whole);
        EXPECT_EQ(cells, whole);
        EXPECT_NE(whole, made); // the changes show
    }
}

TEST(HalfBlocks, OnlyTheCellsThatChangedAreDrawnAgain) {
    const host::PictureCells place{3, 2, 32, 16};
    const host::RgbPalette palette = paletteOf({0x204060, 0xE0C0A0});
    std::vector<std::uint8_t> frame(PC_FRAME_BYTES, 0);
    std::vector<HalfBlockCell> cells;
    host::screenAsHalfBlocks(frame.data(), palette, place.columns, place.rows, cells);
    host::ShownCells shown;
    Screen screen;
    std::string out;

    // The first pass draws every cell, its colours once as they never change.
    host::appendHalfBlocks(out, place, cells, shown, false);
    screen.play(out);
    EXPECT_EQ(screen.at(place), cells);
    EXPECT_EQ(screen.blocks, place.columns * place.rows);
    EXPECT_EQ(screen.moves, place.rows);
    EXPECT_EQ(screen.attributes, 2); // the colours, then the reset after the last cell

    out.clear();
    host::appendHalfBlocks(out, place, cells, shown, false);
    EXPECT_EQ(out, "");

    // Cells of 10 x 12.5 pixels: pixel 23,27 lies in the top half of cell 2,2; pixels 55,118
    // and 65,118 in cells 5,9 and 6,9, one after the other, with no move between them.
    frame[27 * PC_SCREEN_WIDTH + 23] = 1;
    frame[118 * PC_SCREEN_WIDTH + 55] = 1;
    frame[118 * PC_SCREEN_WIDTH + 65] = 1;
    host::screenAsHalfBlocks(frame.data(), palette, place.columns, place.rows, cells);
    out.clear();
    host::appendHalfBlocks(out, place, cells, shown, false);
    screen.play(out);
    EXPECT_EQ(screen.at(place), cells);
    EXPECT_EQ(screen.blocks, 3);
    EXPECT_EQ(screen.moves, 2);
    EXPECT_EQ(out.find("\x1b[5;6H"), 0u) << out; // cell 2,2 at the terminal's row 5, column 6

    // Asked for everything, and at another place, every cell is drawn.
    for (const host::PictureCells& next : {place, host::PictureCells{4, 2, 32, 16}}) {
        Screen fresh;
        out.clear();
        host::appendHalfBlocks(out, next, cells, shown, next == place);
        fresh.play(out);
        EXPECT_EQ(fresh.at(next), cells);
        EXPECT_EQ(fresh.blocks, place.columns * place.rows);
    }
}

} // namespace
