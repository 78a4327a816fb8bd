#include "screen_colours.h"

#include <cstring>

namespace pc {

RgbPalette expandPalette(const DacTable& dac) {
    RgbPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = expandLevel(dac[i]);
    }
    return palette;
}

void screenAsRgb(const std::uint8_t* pixels, const RgbPalette& palette, RgbScreen& picture) {
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        std::memcpy(&picture[i * 3], &palette[pixels[i] * 3], 3);
    }
}

} // namespace pc
