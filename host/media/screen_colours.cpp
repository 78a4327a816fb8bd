/*
 * Turns DAC levels and palette indices into 8-bit colour, packed in a word for an entry or as byte
 * triples for a frame. screenAsRgb needs a palette already widened by expandPalette, so its pixel
 * loop only copies.
 */
#include "host/media/screen_colours.h"

#include <cstring>

namespace host {

RgbPalette expandPalette(const pc::DacTable& dac) {
    RgbPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = expandLevel(dac[i]);
    }
    return palette;
}

std::uint32_t entryColour(const pc::DacTable& dac, int index) {
    // Levels 63, 0 and 31 give 0xFFFF007D.
    return 0xFF000000u | std::uint32_t{expandLevel(dac[index * 3])} << 16 |
           std::uint32_t{expandLevel(dac[index * 3 + 1])} << 8 | expandLevel(dac[index * 3 + 2]);
}

void entryColours(const pc::DacTable& dac, std::uint32_t colours[256]) {
    for (int i = 0; i < 256; ++i) {
        colours[i] = entryColour(dac, i);
    }
}

void screenAsRgb(const std::uint8_t* pixels, const RgbPalette& palette, RgbScreen& picture) {
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        // Index 5 copies palette bytes 15 to 17.
        std::memcpy(&picture[i * 3], &palette[pixels[i] * 3], 3);
    }
}

} // namespace host
