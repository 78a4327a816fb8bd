// The DAC's levels as 8-bit colours, for every picture the host makes of the screen.
#include "host/media/screen_colours.h"
#include "pc/machine.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ExpandLevel, SpreadsSixBitsOverEight) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {21, 85}, {32, 130}, {42, 170}, {63, 255}};
    for (auto [level, expected] : cases) {
        EXPECT_EQ(host::expandLevel(static_cast<std::uint8_t>(level)), expected) << level;
    }
    // Every level is the nearest 8-bit value to level * 255 / 63.
    for (int level = 0; level < 64; ++level) {
        EXPECT_LE(std::fabs(host::LEVEL_COMPONENTS[level] - level * 255.0 / 63.0), 0.5) << level;
    }
}

TEST(ScreenColours, FramePixelsGoThroughTheExpandedPalette) {
    pc::DacTable dac{};
    dac[3 * 7] = 63;      // entry 7: red
    dac[3 * 7 + 2] = 21;  //          with some blue
    dac[3 * 200 + 1] = 1; // entry 200: the faintest green
    const host::RgbPalette palette = host::expandPalette(dac);
    EXPECT_EQ(palette[3 * 7], 255);
    EXPECT_EQ(palette[3 * 7 + 2], 85);
    EXPECT_EQ(palette[3 * 200 + 1], 4);

    std::uint8_t pixels[PC_FRAME_BYTES] = {};
    pixels[0] = 7;
    pixels[PC_FRAME_BYTES - 1] = 200;
    host::RgbScreen picture{};
    picture.fill(0xAA);
    host::screenAsRgb(pixels, palette, picture);
    EXPECT_EQ((std::array<int, 3>{picture[0], picture[1], picture[2]}),
              (std::array<int, 3>{255, 0, 85}));
    EXPECT_EQ((std::array<int, 3>{picture[3], picture[4], picture[5]}),
              (std::array<int, 3>{0, 0, 0}));
    const std::size_t last = (PC_FRAME_BYTES - 1) * 3;
    EXPECT_EQ((std::array<int, 3>{picture[last], picture[last + 1], picture[last + 2]}),
              (std::array<int, 3>{0, 4, 0}));
}

} // namespace
