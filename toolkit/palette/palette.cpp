// Loading VGA palette entries through the DAC ports.
#include "toolkit/palette/wk_palette.h"

#include "pc/pc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The low 8 bits of the integer that truncating the value toward zero gives. Computed with
// fmod so that values beyond the 32-bit range stay defined; NaN and infinities give 0.
std::uint8_t lowByteOfTruncated(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    double wrapped = std::fmod(std::trunc(value), 256.0);
    if (wrapped < 0) {
        wrapped += 256.0;
    }
    return static_cast<std::uint8_t>(wrapped);
}

void writeEntry(std::uint32_t index, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, static_cast<std::uint8_t>(index));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(red));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(green));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(blue));
}

constexpr std::uint32_t MAX_GREY_BLOCK_SHIFT = 8;

} // namespace

// Components are sent unchanged, as their low 8 bits; callers keep them within 0 to 63.
void wkSetPaletteEntry(std::int32_t index, std::int32_t red, std::int32_t green,
                       std::int32_t blue) {
    writeEntry(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(red),
               static_cast<std::uint32_t>(green), static_cast<std::uint32_t>(blue));
}

// Components 0.0 to 1.0 become 6-bit levels by truncating the double-precision product with
// 63; the trace line is printed before the entry is written.
void wkSetOneColor(std::int32_t index, float r, float g, float b) {
    std::uint8_t red = lowByteOfTruncated(static_cast<double>(r) * 63.0);
    std::uint8_t green = lowByteOfTruncated(static_cast<double>(g) * 63.0);
    std::uint8_t blue = lowByteOfTruncated(static_cast<double>(b) * 63.0);
    pcPrintf("wkSetOneColor %d %f %f %f - %d %d %d\n", index, static_cast<double>(r),
             static_cast<double>(g), static_cast<double>(b), red, green, blue);
    writeEntry(static_cast<std::uint32_t>(index), red, green, blue);
}

void wkSetGreyRamp() {
    for (std::uint32_t i = 0; i < 256; ++i) {
        double level = ((static_cast<double>(i) / 255.0) * 255.0 + 0.5) * 0.25;
        std::uint32_t grey = static_cast<std::uint32_t>(level);
        writeEntry(i, grey, grey, grey);
    }
}

// 2^b blocks of 2^a entries. Each exponent is limited to 8 (a block or block count of 256
// already covers the palette, and larger shifts would leave the 32-bit range); with a + b above
// 8 the index wraps at 256 and later entries overwrite earlier ones.
void wkSetGreyBlocks(std::uint32_t a, std::uint32_t b) {
    std::uint32_t blockSize = 1u << std::min(a, MAX_GREY_BLOCK_SHIFT);
    std::uint32_t blockCount = 1u << std::min(b, MAX_GREY_BLOCK_SHIFT);
    for (std::uint32_t i = 0; i < blockCount; ++i) {
        for (std::uint32_t j = 0; j < blockSize; ++j) {
            std::uint32_t index = blockSize * i + j;
            std::uint32_t grey = std::min(blockSize * i + blockCount * j, 255u) / 4;
            writeEntry(index, grey, grey, grey);
        }
    }
}

std::int32_t wkColorMapSize() {
    return 256;
}
