// The emulated screen's colours as the host shows and writes them: the DAC's 6-bit levels as
// 8-bit components, through one table, for the window, the terminal, the recording and the PNGs.
#pragma once

#include "pc/machine.h"
#include "pc/pc.h"

#include <array>
#include <cstdint>

namespace host {

// Level L of 0 to 63 as the 8-bit component L * 255 / 63, rounded to the nearest.
inline constexpr std::array<std::uint8_t, 64> LEVEL_COMPONENTS = [] {
    std::array<std::uint8_t, 64> table{};
    for (int level = 0; level < 64; ++level) {
        table[level] = static_cast<std::uint8_t>((level * 255 + 31) / 63);
    }
    return table;
}();

// A DAC level (its low 6 bits, as the DAC keeps them) as an 8-bit component.
constexpr std::uint8_t expandLevel(std::uint8_t level) {
    return LEVEL_COMPONENTS[level & 0x3F];
}

// The screen's 256 colours: 8-bit red, green, blue for each palette index.
using RgbPalette = std::array<std::uint8_t, 768>;
RgbPalette expandPalette(const pc::DacTable& dac);

// An entry as the window and the palette views show it: opaque 0xFFRRGGBB, each 6-bit level
// expanded; entryColours gives all 256.
std::uint32_t entryColour(const pc::DacTable& dac, int index);
void entryColours(const pc::DacTable& dac, std::uint32_t colours[256]);

// The screen as a picture: 8-bit red, green, blue a pixel, 320 a row, top row first.
using RgbScreen = std::array<std::uint8_t, PC_FRAME_BYTES * 3>;
// The frame memory copy pixels (PC_FRAME_BYTES indices) through palette.
void screenAsRgb(const std::uint8_t* pixels, const RgbPalette& palette, RgbScreen& picture);

} // namespace host
