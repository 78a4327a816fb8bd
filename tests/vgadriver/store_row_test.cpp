// The conversion of one store row (float or 8-bit) for the writers, at widths that use the
// sixteen-pixel blocks, the scalar tail and both: masks, counts and drawn pixels' values as the
// scalar rules give.
#include "vgadriver/mesa/mesa_store_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Components that touch every rule: NaN, both zeros, negatives, above 1, infinities, the
// rounding edges of 255 and of the smaller scales.
const float SAMPLES[] = {std::numeric_limits<float>::quiet_NaN(),
                         -0.0f,
                         0.0f,
                         -1.0f,
                         -0.25f,
                         1e-9f,
                         0.5f,
                         0.999f,
                         1.0f,
                         1.0001f,
                         7.5f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         254.5f / 255.0f,
                         1.0f / 255.0f,
                         0.1f};
constexpr int SAMPLE_COUNT = sizeof(SAMPLES) / sizeof(SAMPLES[0]);

TEST(StoreRow, ConversionMatchesTheScalarRuleAtEveryWidth) {
    const float scale[4] = {255.0f, 63.0f, 7.0f, 255.0f};
    for (std::uint32_t width : {1u, 15u, 16u, 17u, 33u, 320u}) {
        std::vector<float> pixels(width * 4);
        for (std::uint32_t i = 0; i < width * 4; ++i) {
            // Different samples in each channel, so the transposes are checked too.
            pixels[i] = SAMPLES[(i * 7 + i / 4) % SAMPLE_COUNT];
        }
        std::vector<std::uint8_t> bytes(width * 5, 0xAA);
        const MesaRgbRow row{bytes.data(), bytes.data() + width, bytes.data() + width * 2,
                             bytes.data() + width * 3, bytes.data() + width * 4};
        const std::uint32_t drawn = mesaConvertRgbRow(pixels.data(), width, scale, row);
        std::uint32_t expectedDrawn = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool marked = pixels[x * 4 + 3] >= 0.0f;
            expectedDrawn += marked;
            ASSERT_EQ(row.mask[x], marked ? 1 : 0) << "width " << width << " x " << x;
            if (!marked) {
                continue;
            }
            const std::uint8_t* channels[4] = {row.red, row.green, row.blue, row.alpha};
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(channels[c][x], mesaScaled(pixels[x * 4 + c], scale[c]))
                    << "width " << width << " x " << x << " channel " << c << " value "
                    << pixels[x * 4 + c];
            }
        }
        EXPECT_EQ(drawn, expectedDrawn) << "width " << width;
        std::vector<std::uint8_t> mask(width);
        EXPECT_EQ(mesaDrawnRow(pixels.data(), width, mask.data()), expectedDrawn);
        EXPECT_EQ(0, std::memcmp(mask.data(), row.mask, width));
    }
}

// The 8-bit store's rows, RGB and colour index: a pixel is drawn when its alpha byte is not 0.
TEST(StoreRow, ByteRowsMatchTheRuleAtEveryWidth) {
    for (std::uint32_t width : {1u, 15u, 16u, 17u, 33u, 320u}) {
        std::vector<std::uint8_t> pixels(width * 4);
        for (std::uint32_t i = 0; i < width * 4; ++i) {
            // Distinct bytes in each channel; alpha 0 on about a third of the pixels.
            pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? (i / 4) % 3 * 127 : i * 37 + i / 4);
        }
        std::vector<std::uint8_t> bytes(width * 5, 0xAA);
        const MesaRgbRow row{bytes.data(), bytes.data() + width, bytes.data() + width * 2,
                             bytes.data() + width * 3, bytes.data() + width * 4};
        std::vector<std::uint32_t> index(width, 0xDEADBEEF);
        std::vector<std::uint8_t> indexMask(width, 0xAA);
        const std::uint32_t drawn = mesaConvertByteRow(pixels.data(), width, 0x5C, row);
        EXPECT_EQ(mesaIndexByteRow(pixels.data(), width, index.data(), indexMask.data()), drawn);
        std::uint32_t expectedDrawn = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = &pixels[x * 4];
            const bool marked = pixel[3] != 0;
            expectedDrawn += marked;
            ASSERT_EQ(row.mask[x], marked ? 1 : 0) << "width " << width << " x " << x;
            ASSERT_EQ(indexMask[x], marked ? 1 : 0) << "width " << width << " x " << x;
            ASSERT_EQ(index[x], marked ? pixel[0] : 0u) << "width " << width << " x " << x;
            if (marked) {
                ASSERT_EQ((std::vector<int>{row.red[x], row.green[x], row.blue[x], row.alpha[x]}),
                          (std::vector<int>{pixel[0], pixel[1], pixel[2], 0x5C}))
                    << "width " << width << " x " << x;
            }
        }
        EXPECT_EQ(drawn, expectedDrawn) << "width " << width;
    }
}

} // namespace
