// The toolkit's palette services: VGA palette entries loaded through the DAC ports. A library
// of its own, below the driver: the driver's colour allocator programs entries through it.
#pragma once

#include <cstdint>

void wkSetPaletteEntry(std::int32_t index, std::int32_t red, std::int32_t green, std::int32_t blue);
void wkSetOneColor(std::int32_t index, float r, float g, float b);
void wkSetGreyRamp();
void wkSetGreyBlocks(std::uint32_t a, std::uint32_t b);
std::int32_t wkColorMapSize();
