/*
 * Checks where the 320x200 screen lands in a window or a terminal, and which pixels the scaler and
 * the painter then write. The placement tests are tables of output sizes with the rectangle worked
 * out by hand. The scaling tests fill a frame and a colour table, draw into a plain pixel buffer
 * and compare that with a second source: sampled pixel centres, the blend formula, or a fresh
 * scaler's whole draw. The last test surrounds the output with guard pixels to catch writes past
 * its edges. Nothing here opens a window or a terminal; the results are read from memory.
 */
#include "host/display/palette_view.h"
#include "host/display/picture_paint.h"
#include "host/display/picture_place.h"
#include "host/display/picture_scale.h"
#include "host/display/terminal/display_terminal.h"
#include "host/display/window/display_window.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One row of the placement table: the output size, the two fit options and the rectangle they must
// give.
struct WindowCase {
    int width, height;
    // square chooses the 320x200 shape instead of 4:3; integer allows only whole multiples of the
    // picture's size.
    bool square, integer;
    // The last number is preScale, the whole multiple that fits: 1000 / 320 is 3.125, so 3.
    host::PictureRect expected;
};

// The tighter side sets the size and the rest is halved for the bars: 1280x720 has height for 960
// columns, and the 320 left over give x = 160. An odd remainder is rounded down, so 639 - 320 =
// 319 gives 159. Where the picture is larger than the output the offset goes negative, (100 - 320)
// / 2 = -110, and whoever draws must clip.
TEST(WindowPicture, PlacedCentredInTheLargestAreaOfItsShape) {
    const WindowCase cases[] = {
        {960, 720, false, false, {0, 0, 960, 720, 3}},    // the window as it opens
        {1280, 720, false, false, {160, 0, 960, 720, 3}}, // wider: bars left and right
        {960, 1000, false, false, {0, 140, 960, 720, 3}}, // taller: bars above and below
        {1000, 750, false, false, {0, 0, 1000, 750, 3}},  // a smooth fit of a 3x picture
        {320, 240, false, false, {0, 0, 320, 240, 1}},
        {640, 400, true, false, {0, 0, 640, 400, 2}},    // square pixels: 320x200
        {1000, 800, false, true, {20, 40, 960, 720, 3}}, // whole multiples only
        {1000, 800, true, true, {20, 100, 960, 600, 3}},
        {639, 479, false, true, {159, 119, 320, 240, 1}},
        {100, 100, false, true, {-110, -70, 320, 240, 1}}, // never below the picture's size
    };
    for (const WindowCase& c : cases) {
        // A new PictureFit for each case, so no option carries over from the row before.
        host::PictureFit options;
        options.squarePixels = c.square;
        options.integerScale = c.integer;
        host::PictureRect place = host::placePicture(c.width, c.height, options);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " square " << c.square
                                        << " integer " << c.integer);
        EXPECT_EQ(place.x, c.expected.x);
        EXPECT_EQ(place.y, c.expected.y);
        EXPECT_EQ(place.width, c.expected.width);
        EXPECT_EQ(place.height, c.expected.height);
        EXPECT_EQ(place.preScale, c.expected.preScale);
    }
}

struct TerminalCase {
    int columns, rows;
    // Only the ratio of the two counts. They are 64-bit because a terminal's pixel size is
    // cross-multiplied with its cell counts to avoid a division, and 65535 * 65535 does not fit in
    // 32 signed bits.
    std::int64_t cellWidth, cellHeight;
    host::PictureCells expected;
};

// Worked through for 120x40 cells of 1:2: 40 rows are 80 units high, 4:3 of that is 106.67 units,
// so 106 columns, with (120 - 106) / 2 = 7 to the left. With 1000x150 the limit of 320 columns
// decides: 320 units wide is 240 high, which is 120 rows.
TEST(TerminalPicture, KeepsTheFourToThreeShape) {
    const TerminalCase cases[] = {
        {120, 40, 1, 2, {7, 0, 106, 40}}, // cells twice as high as wide
        {80, 24, 1, 2, {8, 0, 64, 24}},   // exactly 64 wide (x87's 24 * 8 / 3 in floats: 63)
        // 10 x 20 pixel cells, as a terminal gives them: 800 x 480 pixels in 80 x 24 cells.
        {80, 24, 800 * 24, 480 * 80, {8, 0, 64, 24}},
        {40, 40, 1, 2, {0, 12, 40, 15}},  // narrow: the width decides
        {120, 40, 1, 1, {33, 0, 53, 40}}, // square cells
        // Never more cells than the screen has pixels (320 columns, 200 rows), centred.
        {1000, 150, 1, 2, {340, 15, 320, 120}},
        {5000, 3000, 1, 2, {2340, 1440, 320, 120}},
        {5000, 3000, 1, 1, {2367, 1400, 266, 200}},
        // The largest cell sizes a terminal can give.
        {65535, 65535, 65535LL * 65535, 65535LL * 65535, {32634, 32667, 266, 200}},
        {1, 1, 1, 2, {0, 0, 1, 0}}, // too small to show anything
        {0, 24, 1, 2, {0, 0, 0, 0}},
        {80, 24, 0, 2, {0, 0, 0, 0}}, // no width a column
    };
    for (const TerminalCase& c : cases) {
        host::PictureCells place =
            host::placeTerminalPicture(c.columns, c.rows, c.cellWidth, c.cellHeight);
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " cells " << c.cellWidth
                                        << ":" << c.cellHeight);
        EXPECT_EQ(place.left, c.expected.left);
        EXPECT_EQ(place.top, c.expected.top);
        EXPECT_EQ(place.columns, c.expected.columns);
        EXPECT_EQ(place.rows, c.expected.rows);
    }
}

// The window's one-pass scaler: each screen pixel's centre keeps its colour, the bars stay
// black, a smooth fit blends only between neighbours and whole multiples never blend.
TEST(WindowPicture, TheScalerKeepsEveryPixelAndBlendsOnlyBetweenNeighbours) {
    std::vector<std::uint8_t> frame(PC_FRAME_BYTES);
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
            // Blocks two pixels wide and three high, alternating between entries 0 and 1, so a
            // sample taken too far off its pixel soon meets the other colour.
            frame[static_cast<std::size_t>(y * PC_SCREEN_WIDTH + x)] = (x / 2 + y / 3) % 2;
        }
    }
    // The other 254 entries are zero, alpha included, so a pixel drawn from a wrong index fails
    // the opacity check below.
    std::uint32_t colours[256] = {0xFF000000u, 0xFFFFFFFFu};
    struct ScaleCase {
        int width, height;
        bool integer;
        // Given directly rather than taken from placePicture, so a fault in placing cannot hide
        // one in scaling.
        host::PictureRect place;
        bool blends;
    };
    const ScaleCase cases[] = {
        {1000, 750, false, {0, 0, 1000, 750, 3}, true},
        {1280, 720, false, {160, 0, 960, 720, 3}, true},
        {1000, 800, true, {20, 40, 960, 720, 3}, false},
        {320, 240, false, {0, 0, 320, 240, 1}, false},
    };
    for (const ScaleCase& c : cases) {
        host::PictureScaler scaler(c.integer);
        // Filled with 1, which has alpha 0: a pixel that draw leaves out shows up in the opacity
        // check.
        std::vector<std::uint32_t> out(static_cast<std::size_t>(c.width * c.height), 1u);
        scaler.draw(frame.data(), colours, c.place, c.width, c.height, out.data(), c.width * 4);
        const auto at = [&](int x, int y) {
            return out[static_cast<std::size_t>(y * c.width + x)];
        };
        int wrong = 0;
        for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
                // The centre of source pixel x is (x + 1/2) / 320 of the width, kept in whole
                // numbers by doubling. At 1000 wide, x = 0 gives 1000 / 640 = 1 and x = 319 gives
                // 639000 / 640 = 998.
                const int ox = c.place.x + (2 * x + 1) * c.place.width / (2 * PC_SCREEN_WIDTH);
                const int oy = c.place.y + (2 * y + 1) * c.place.height / (2 * PC_SCREEN_HEIGHT);
                wrong +=
                    at(ox, oy) != colours[frame[static_cast<std::size_t>(y * PC_SCREEN_WIDTH + x)]];
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
        std::set<std::uint32_t> seen(out.begin(), out.end());
        // Black and white alone make two colours; a third can only come from blending.
        EXPECT_EQ(seen.size() > 2, c.blends) << c.width << "x" << c.height;
        for (std::uint32_t colour : seen) {
            EXPECT_EQ(colour >> 24, 0xFFu);                   // every pixel written, opaque
            EXPECT_EQ(colour & 0xFFu, (colour >> 8) & 0xFFu); // grey: between black and white
        }
        // The bar is sampled at the pixel touching the picture, where a blend running over the
        // edge would show first.
        if (c.place.x > 0) {
            EXPECT_EQ(at(c.place.x - 1, c.height / 2), colours[0]);
        }
        if (c.place.y > 0) {
            EXPECT_EQ(at(c.width / 2, c.place.y - 1), colours[0]);
        }
    }
}

// Every output pixel of a smooth fit is the rule applied to its steps: its row's two source rows
// each blended across its column's two source pixels, then the two blended by the row's weight,
// each component (a * (256 - w) + b * w) / 256 rounded down. Colours of every level and widths
// that leave a tail after the blocks of four the vector code blends at once.
TEST(WindowPicture, TheScalerBlendsByTheRuleExactly) {
    std::vector<std::uint8_t> frame(PC_FRAME_BYTES);
    std::uint32_t colours[256];
    // A fixed seed gives the same frame and colours on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (std::uint8_t& pixel : frame) {
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        pixel = static_cast<std::uint8_t>(next() >> 24);
    }
    for (std::uint32_t& colour : colours) {
        // The shift binds before the or: 24 generated bits fill the three components and alpha
        // stays 0xFF.
        colour = 0xFF000000u | next() >> 8;
    }
    // The blend rule for one pair of pixels, with alpha left opaque. Levels 10 and 20 with weight
    // 64 give (10 * 192 + 20 * 64) / 256 = 12.5, cut to 12. Weight 0 returns a unchanged.
    auto mix = [](std::uint32_t a, std::uint32_t b, int weight) {
        std::uint32_t mixed = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t level =
                ((a >> shift & 0xFF) * (256 - weight) + (b >> shift & 0xFF) * weight) >> 8;
            mixed |= level << shift;
        }
        return mixed;
    };
    // Widths 777, 643 and 331 leave 1, 3 and 3 pixels after blocks of four; the last place has
    // preScale 1 and so covers the path without blending.
    const host::PictureRect places[] = {
        {0, 0, 1000, 750, 3}, {5, 2, 777, 551, 2}, {0, 0, 643, 483, 2}, {1, 1, 331, 247, 1}};
    for (const host::PictureRect& place : places) {
        // Three columns to the right and two rows below stay outside the picture, so bars are
        // checked on those sides too.
        const int width = place.x + place.width + 3;
        const int height = place.y + place.height + 2;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height));
        host::PictureScaler(false).draw(frame.data(), colours, place, width, height, out.data(),
                                        width * 4);
        const bool smooth = place.preScale > 1;
        // One step for each output column, and below one for each output row. The expected picture
        // uses the same steps, so this test judges how draw applies them; where pixels land is
        // judged by the test above.
        const auto columns =
            host::scaleSteps(width, place.x, place.width, PC_SCREEN_WIDTH, place.preScale, smooth);
        const auto rows = host::scaleSteps(height, place.y, place.height, PC_SCREEN_HEIGHT,
                                           place.preScale, smooth);
        int wrong = 0, blended = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const host::ScaleStep& row = rows[static_cast<std::size_t>(y)];
                const host::ScaleStep& column = columns[static_cast<std::size_t>(x)];
                std::uint32_t expected = 0xFF000000u;
                // A negative first marks an output row or column outside the picture, which must
                // be opaque black.
                if (row.first >= 0 && column.first >= 0) {
                    auto at = [&](int sourceRow) {
                        const std::uint8_t* pixels = &frame[sourceRow * PC_SCREEN_WIDTH];
                        return mix(colours[pixels[column.first]], colours[pixels[column.second]],
                                   column.weight);
                    };
                    // Across first, then down. Each mix rounds down, so the other order could
                    // differ by a level.
                    expected = mix(at(row.first), at(row.second), row.weight);
                    // Counts pixels blended in both directions, to prove that the smooth cases
                    // really exercise both mixes.
                    blended += row.weight != 0 && column.weight != 0;
                }
                wrong += out[static_cast<std::size_t>(y * width + x)] != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << place.width << "x" << place.height;
        EXPECT_EQ(blended > 0, smooth) << place.width << "x" << place.height;
    }
}

// Kept between draws, the scaler writes only what changed: after each change below, the output
// is what a whole draw of the same frame gives, and nothing changed outside the part reported.
TEST(WindowPicture, RepaintingWhatChangedGivesTheWholePicture) {
    struct Change {
        const char* what;
        int x, y, count; // count pixels from (x, y) on, along the frame memory
        bool recolour;   // the colours change instead
    };
    // The changes add up: neither frame nor colours are reset between them. The 480 pixels from
    // (100, 120) cover 220 on that row and 260 on the next, so the changed part spans two rows of
    // different extent.
    const Change changes[] = {
        {"nothing", 0, 0, 0, false},
        {"top left", 0, 0, 1, false},
        {"bottom right", 319, 199, 1, false},
        {"left edge", 0, 100, 1, false},
        {"right edge", 319, 57, 1, false},
        {"inside", 161, 99, 1, false},
        {"a row and a half", 100, 120, 480, false},
        {"colours", 0, 0, 0, true},
        {"everything", 0, 0, PC_FRAME_BYTES, false},
    };
    struct Geometry {
        int width, height;
        bool integer;
    };
    // Covers an even and an uneven smooth fit, whole multiples with bars, the picture unscaled,
    // and an output smaller than the screen.
    const Geometry geometries[] = {
        {960, 720, false}, {777, 555, false}, {1000, 800, true},
        {320, 240, false}, {130, 61, false},
    };
    for (const Geometry& g : geometries) {
        host::PictureFit options;
        options.integerScale = g.integer;
        const host::PictureRect place = host::placePicture(g.width, g.height, options);
        std::vector<std::uint8_t> frame(PC_FRAME_BYTES);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<std::uint8_t>((i % 320 / 7 + i / 320 / 5) % 3);
        }
        std::uint32_t colours[256] = {0xFF102030u, 0xFFF0E0D0u, 0xFF00FF00u, 0xFF804020u};
        host::PictureScaler kept(g.integer);
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(g.width * g.height));
        // The first draw is whole. It fills shown and gives the kept scaler the state that later
        // draws are compared with.
        kept.draw(frame.data(), colours, place, g.width, g.height, shown.data(), g.width * 4);
        for (const Change& change : changes) {
            SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << ", " << change.what);
            if (change.recolour) {
                // The frame stays as it was, so the scaler has to notice the colour table by
                // itself.
                colours[1] = 0xFF0000FFu;
            }
            for (int i = 0; i < change.count; ++i) {
                std::uint8_t& pixel =
                    frame[static_cast<std::size_t>(change.y * 320 + change.x + i)];
                // Always a different value, as no whole number equals 3 minus itself, and always
                // within 0 to 3, the four colours set above.
                pixel = static_cast<std::uint8_t>(3 - pixel);
            }
            const std::vector<std::uint32_t> before = shown;
            // The final true asks for changes only, which relies on shown still holding the
            // previous draw's result.
            const host::OutputRect part = kept.draw(frame.data(), colours, place, g.width, g.height,
                                                    shown.data(), g.width * 4, true);
            std::vector<std::uint32_t> whole(shown.size());
            // A fresh scaler has nothing kept to compare with, so it draws everything and serves
            // as the reference.
            host::PictureScaler(g.integer).draw(frame.data(), colours, place, g.width, g.height,
                                                whole.data(), g.width * 4);
            EXPECT_TRUE(shown == whole);
            int outside = 0;
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * g.width + x);
                    // The reported part is half-open: x + width and y + height are already outside
                    // it.
                    outside += before[i] != shown[i] && (x < part.x || x >= part.x + part.width ||
                                                         y < part.y || y >= part.y + part.height);
                }
            }
            EXPECT_EQ(outside, 0);
            if (change.count == 0 && !change.recolour) {
                // The product is tested, so an empty part may have either side zero.
                EXPECT_EQ(part.width * part.height, 0);
            }
        }
    }
}

// The palette view painted beside the screen stays inside the output however small it is, and
// shows the view's own pixels enlarged.
TEST(WindowPicture, PaintedPaletteViewStaysInsideTheOutput) {
    std::vector<std::uint8_t> frame(PC_FRAME_BYTES, 3);
    pc::DacTable dac{};
    for (std::size_t i = 0; i < dac.size(); ++i) {
        // Levels stay within 0 to 63, the range of a VGA DAC component; index 10 gives 70 % 64 =
        // 6.
        dac[i] = static_cast<std::uint8_t>(i * 7 % 64);
    }
    const pc::DacActivity activity{};
    std::vector<std::uint32_t> view(host::PALETTE_VIEW_WIDTH * host::PALETTE_VIEW_HEIGHT);
    host::drawPaletteView(view.data(), host::PALETTE_VIEW_WIDTH, dac, frame.data(), activity);
    const int sizes[][2] = {{1488, 720}, {1920, 1080}, {400, 300}, {200, 100}, {1, 1}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        constexpr int GUARD = 8; // pixels after each row and rows after the output
        // Its top byte is 0x12, so no opaque colour can be mistaken for an unwritten pixel.
        constexpr std::uint32_t UNTOUCHED = 0x12345678u;
        const int pitch = width + GUARD;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch * (height + GUARD)),
                                       UNTOUCHED);
        host::PicturePainter painter{host::PictureFit{}};
        // The row length is passed in bytes, four to a pixel, and includes the guard, so a painter
        // that took width for the pitch would write into it.
        painter.paint(frame.data(), dac, activity, true, {out.data(), width, height, pitch * 4});
        int unwritten = 0, overwritten = 0;
        for (int y = 0; y < height + GUARD; ++y) {
            for (int x = 0; x < pitch; ++x) {
                const bool written = out[static_cast<std::size_t>(y * pitch + x)] != UNTOUCHED;
                if (x < width && y < height) {
                    unwritten += !written;
                } else {
                    overwritten += written;
                }
            }
        }
        EXPECT_EQ(unwritten, 0);
        EXPECT_EQ(overwritten, 0);
        const host::ViewPlace place = host::placePaletteView(width, height);
        int wrong = 0;
        // The view may reach past a small output, so both loops are clipped to it; without that
        // the index into out would leave the painted area.
        for (int y = std::max(place.y, 0);
             y < std::min(height, place.y + host::PALETTE_VIEW_HEIGHT * place.scale); ++y) {
            for (int x = std::max(place.x, 0);
                 x < std::min(width, place.x + host::PALETTE_VIEW_WIDTH * place.scale); ++x) {
                // Each view pixel fills a square of scale by scale: at scale 2, offsets 0 and 1
                // read view column 0, and 2 and 3 read column 1. Offsets count from place.x even
                // when it is negative, so a clipped view starts partway in.
                wrong += out[static_cast<std::size_t>(y * pitch + x)] !=
                         view[static_cast<std::size_t>((y - place.y) / place.scale *
                                                           host::PALETTE_VIEW_WIDTH +
                                                       (x - place.x) / place.scale)];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
