#include "display_terminal.h"
#include "display_window.h"
#include "pc.h"
#include "window_scale.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct WindowCase {
    int width, height;
    bool square, integer;
    pc::PictureRect expected;
};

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
        pc::WindowOptions options;
        options.squarePixels = c.square;
        options.integerScale = c.integer;
        pc::PictureRect place = pc::placePicture(c.width, c.height, options);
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
    double cellAspect;
    pc::PictureCells expected;
};

TEST(TerminalPicture, KeepsTheFourToThreeShape) {
    const TerminalCase cases[] = {
        {120, 40, 0.5, {7, 0, 106, 40}}, // cells twice as high as wide
        {80, 24, 0.5, {8, 0, 64, 24}},
        {40, 40, 0.5, {0, 12, 40, 15}},  // narrow: the width decides
        {120, 40, 1.0, {33, 0, 53, 40}}, // square cells
        // Never more cells than the screen has pixels (320 columns, 200 rows), centred.
        {1000, 150, 0.5, {340, 15, 320, 120}},
        {5000, 3000, 0.5, {2340, 1440, 320, 120}},
        {5000, 3000, 1.0, {2367, 1400, 266, 200}},
        {1, 1, 0.5, {0, 0, 1, 0}}, // too small to show anything
        {0, 24, 0.5, {0, 0, 0, 0}},
    };
    for (const TerminalCase& c : cases) {
        pc::PictureCells place = pc::placeTerminalPicture(c.columns, c.rows, c.cellAspect);
        SCOPED_TRACE(testing::Message()
                     << c.columns << "x" << c.rows << " aspect " << c.cellAspect);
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
            frame[static_cast<std::size_t>(y * PC_SCREEN_WIDTH + x)] = (x / 2 + y / 3) % 2;
        }
    }
    std::uint32_t colours[256] = {0xFF000000u, 0xFFFFFFFFu};
    struct ScaleCase {
        int width, height;
        bool integer;
        pc::PictureRect place;
        bool blends;
    };
    const ScaleCase cases[] = {
        {1000, 750, false, {0, 0, 1000, 750, 3}, true},
        {1280, 720, false, {160, 0, 960, 720, 3}, true},
        {1000, 800, true, {20, 40, 960, 720, 3}, false},
        {320, 240, false, {0, 0, 320, 240, 1}, false},
    };
    for (const ScaleCase& c : cases) {
        pc::WindowScaler scaler(c.integer);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(c.width * c.height), 1u);
        scaler.draw(frame.data(), colours, c.place, c.width, c.height, out.data(), c.width * 4);
        const auto at = [&](int x, int y) {
            return out[static_cast<std::size_t>(y * c.width + x)];
        };
        int wrong = 0;
        for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
                const int ox = c.place.x + (2 * x + 1) * c.place.width / (2 * PC_SCREEN_WIDTH);
                const int oy = c.place.y + (2 * y + 1) * c.place.height / (2 * PC_SCREEN_HEIGHT);
                wrong +=
                    at(ox, oy) != colours[frame[static_cast<std::size_t>(y * PC_SCREEN_WIDTH + x)]];
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
        std::set<std::uint32_t> seen(out.begin(), out.end());
        EXPECT_EQ(seen.size() > 2, c.blends) << c.width << "x" << c.height;
        for (std::uint32_t colour : seen) {
            EXPECT_EQ(colour >> 24, 0xFFu);                   // every pixel written, opaque
            EXPECT_EQ(colour & 0xFFu, (colour >> 8) & 0xFFu); // grey: between black and white
        }
        if (c.place.x > 0) {
            EXPECT_EQ(at(c.place.x - 1, c.height / 2), colours[0]);
        }
        if (c.place.y > 0) {
            EXPECT_EQ(at(c.width / 2, c.place.y - 1), colours[0]);
        }
    }
}

} // namespace
