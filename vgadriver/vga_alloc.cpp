// Colour allocator: gives each RGB colour, reduced to the DAC's 6 bits a component, a palette
// entry the first time it occurs, and a nearby colour's entry once the palette is full.
#include "vgadriver/private/vga_alloc.h"
#include "pc/pc.h"
#include "process/background_work.h"
#include "toolkit/palette/wk_palette.h"
#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <cstring>

std::uint8_t ColorCache[VGA_COLOR_CACHE_SIZE];
std::uint16_t vgaNextPaletteIndex = VGA_FIRST_FREE_INDEX;
std::uint8_t vgaLastColor[3] = {VGA_NO_LAST_COLOR[0], VGA_NO_LAST_COLOR[1], VGA_NO_LAST_COLOR[2]};

void vgaResetAllocator() {
    std::memset(ColorCache, 0, sizeof ColorCache);
    vgaNextPaletteIndex = VGA_FIRST_FREE_INDEX;
    std::memcpy(vgaLastColor, VGA_NO_LAST_COLOR, sizeof vgaLastColor);
}

namespace {

constexpr std::uint16_t VGA_PALETTE_FULL = 256;
constexpr int VGA_MAX_LEVEL = 63;

std::uint8_t& vgaCacheCell(int red, int green, int blue) {
    return ColorCache[red * 4096 + green * 64 + blue];
}

} // namespace

void vgaAllocColor(std::int32_t red, std::int32_t green, std::int32_t blue) {
    process::settleBackgroundWork();
    vgaAllocColorInline(red, green, blue);
}

void vgaAllocNewColor(VgaContext* current, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    vgaLastColor[0] = r;
    vgaLastColor[1] = g;
    vgaLastColor[2] = b;

    // Black is entry 0, which the allocator never hands out.
    if (r + g + b == 0) {
        current->drawIndex = 0;
        return;
    }

    std::uint8_t& cell = vgaCacheCell(r, g, b);
    if (cell != 0) {
        current->drawIndex = cell;
        return;
    }

    if (vgaNextPaletteIndex < VGA_PALETTE_FULL) {
        const std::uint16_t entry = vgaNextPaletteIndex;
        current->drawIndex = entry;
        wkSetPaletteEntry(entry, r, g, b);
        cell = static_cast<std::uint8_t>(entry);
        ++vgaNextPaletteIndex;
        return;
    }

    // Palette full: the nearest assigned colour along the red axis, darker side first at each
    // distance; red level 0 is never taken.
    for (int d = 0; d <= VGA_MAX_LEVEL; ++d) {
        if (r - d >= 1) {
            const std::uint8_t darker = vgaCacheCell(r - d, g, b);
            if (darker != 0) {
                cell = darker;
                current->drawIndex = darker;
                return;
            }
        }
        if (r + d <= VGA_MAX_LEVEL) {
            const std::uint8_t brighter = vgaCacheCell(r + d, g, b);
            if (brighter != 0) {
                cell = brighter;
                current->drawIndex = brighter;
                return;
            }
        }
    }

    // Nothing near: any entry 0-254. A 0 leaves the colour unassigned for its next lookup.
    const auto chosen = static_cast<std::uint8_t>(pcRand() % 255);
    cell = chosen;
    current->drawIndex = chosen;
}

void vgaSetDrawColor(MesaContext*, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t) {
    VgaContext* current = vgaCurrentContext();
    current->drawRed = red;
    current->drawGreen = green;
    current->drawBlue = blue;
    vgaAllocColor(red, green, blue);
}
