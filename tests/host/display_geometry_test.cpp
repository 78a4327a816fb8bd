#include "display_terminal.h"
#include "display_window.h"

#include <gtest/gtest.h>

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

} // namespace
