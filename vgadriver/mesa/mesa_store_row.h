// Reading one store row, float or 8-bit, for the writers (mesa_store_row.cpp).
#pragma once

#include <cstdint>

// Marks the drawn pixels of one store row in mask[] and counts them.
std::uint32_t mesaDrawnRow(const float* pixels, std::uint32_t width, std::uint8_t mask[]);

// One row for the RGB writers, a byte a pixel in each array.
struct MesaRgbRow {
    std::uint8_t* red;
    std::uint8_t* green;
    std::uint8_t* blue;
    std::uint8_t* alpha;
    std::uint8_t* mask;
};
// Marks the drawn pixels of one store row and converts them with mesaScaled and the scales
// (red, green, blue, alpha); returns the count drawn. The bytes of pixels not drawn are left
// undefined: the writers never read them.
std::uint32_t mesaConvertRgbRow(const float* pixels, std::uint32_t width, const float scale[4],
                                const MesaRgbRow& row);

// Marks the drawn pixels of one 8-bit store row (alpha not 0) and hands on their components as
// stored, with the given alpha; returns the count drawn. Bytes of pixels not drawn undefined.
std::uint32_t mesaConvertByteRow(const std::uint8_t* pixels, std::uint32_t width,
                                 std::uint8_t alpha, const MesaRgbRow& row);
// One 8-bit store row of a colour-index context: the drawn pixels' indices (the red byte), 0
// for the others, and their mask; returns the count drawn.
std::uint32_t mesaIndexByteRow(const std::uint8_t* pixels, std::uint32_t width,
                               std::uint32_t index[], std::uint8_t mask[]);

// A colour 0..1 times a scale of at most 255, truncated; out of range and NaN clamp to 0..1.
inline std::uint8_t mesaScaled(float component, float scale) {
    if (!(component > 0.0f)) {
        return 0;
    }
    if (component > 1.0f) {
        component = 1.0f;
    }
    return static_cast<std::uint8_t>(component * scale);
}
