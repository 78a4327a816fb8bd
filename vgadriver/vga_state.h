// The driver's globals, for the driver's own files and its tests.
#pragma once

#include "vga.h"

#include <cstdint>

constexpr std::uint32_t VGA_COLOR_CACHE_SIZE = 64 * 64 * 64;

extern std::uint8_t* BackBuffer;
extern std::uint8_t ColorCache[VGA_COLOR_CACHE_SIZE];
extern std::uint16_t vgaNextPaletteIndex;
extern std::uint8_t vgaLastColor[3];
extern VgaContext* vgaCurrent;
