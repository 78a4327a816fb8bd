// The driver's globals, for the driver's own files and its tests.
#pragma once

#include "vgadriver/vga.h"

#include <cstdint>

constexpr std::uint32_t VGA_COLOR_CACHE_SIZE = 64 * 64 * 64;

// Power-on values of the allocator: entry 0 stays black, and no reduced colour equals the
// last colour (levels stop at 63), so the first call never takes the shortcut.
constexpr std::uint16_t VGA_FIRST_FREE_INDEX = 1;
constexpr std::uint8_t VGA_NO_LAST_COLOR[3] = {1, 255, 99};

extern std::uint8_t* BackBuffer;
extern std::uint8_t ColorCache[VGA_COLOR_CACHE_SIZE];
extern std::uint16_t vgaNextPaletteIndex;
extern std::uint8_t vgaLastColor[3];

// The allocator at power-on: an empty colour cache, the next entry VGA_FIRST_FREE_INDEX, no last
// colour.
void vgaResetAllocator();
// The whole driver at power-on: the allocator, RGB depth, BackBuffer on frame memory, no
// current context. For tests and benchmarks that share one process.
void vgaResetDriver();
