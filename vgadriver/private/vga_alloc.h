// The colour allocator's entry as the span writers take it: the repeated-colour shortcut inline,
// everything else (ColorCache, palette, full-palette search) in vga_alloc.cpp.
#pragma once

#include "vgadriver/vga_state.h"

#include <cstdint>

// The colour allocator: the drawing colour of the current context and its palette index.
void vgaAllocColor(std::int32_t red, std::int32_t green, std::int32_t blue);

// The allocator for a colour whose DAC levels differ from the last one's, for the current context.
void vgaAllocNewColor(VgaContext* current, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// vgaAllocColor, with its shortcut in the caller's loop.
inline void vgaAllocColorInline(std::int32_t red, std::int32_t green, std::int32_t blue) {
    VgaContext* current = vgaCurrentContext();
    current->drawRed = red;
    current->drawGreen = green;
    current->drawBlue = blue;
    // A component 0-255 as a DAC level 0-63; out-of-range values count by their low 8 bits.
    const auto r = static_cast<std::uint8_t>((static_cast<std::uint32_t>(red) & 0xFF) >> 2);
    const auto g = static_cast<std::uint8_t>((static_cast<std::uint32_t>(green) & 0xFF) >> 2);
    const auto b = static_cast<std::uint8_t>((static_cast<std::uint32_t>(blue) & 0xFF) >> 2);
    if (r == vgaLastColor[0] && g == vgaLastColor[1] && b == vgaLastColor[2]) {
        return;
    }
    vgaAllocNewColor(current, r, g, b);
}
