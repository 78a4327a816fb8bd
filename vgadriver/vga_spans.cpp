// Span and pixel writers and readers. The library's y counts rows up from the bottom; the
// BackBuffer keeps row 0 at the top, so every row is flipped against the context's height.
// The library only passes masked-in pixels that lie inside the buffer, so nothing is clipped.
#include "pc/pc.h"
#include "vgadriver/private/vga_alloc.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <cstddef>

namespace {

// Offset of the first pixel of row y (library convention) in the BackBuffer.
std::ptrdiff_t vgaRowStart(std::int32_t y) {
    return static_cast<std::ptrdiff_t>(vgaCurrent->height - 1 - y) * PC_SCREEN_WIDTH;
}

std::ptrdiff_t vgaPixelOffset(std::int32_t x, std::int32_t y) {
    return vgaRowStart(y) + x;
}

// The low 8 bits of the drawing index, as one pixel holds it.
std::uint8_t vgaDrawPixel() {
    return static_cast<std::uint8_t>(vgaCurrent->drawIndex);
}

} // namespace

void vgaPutRgbSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                   const std::uint8_t red[], const std::uint8_t green[], const std::uint8_t blue[],
                   const std::uint8_t[], const std::uint8_t mask[]) {
    std::uint8_t* row = BackBuffer + vgaRowStart(y);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask != nullptr && mask[i] == 0) {
            continue;
        }
        vgaAllocColorInline(red[i], green[i], blue[i]);
        row[x + static_cast<std::ptrdiff_t>(i)] = vgaDrawPixel();
    }
}

void vgaPutFlatRgbSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                       const std::uint8_t mask[]) {
    // Once, before any pixel: even an empty span may program a palette entry.
    vgaAllocColor(vgaCurrent->drawRed, vgaCurrent->drawGreen, vgaCurrent->drawBlue);
    const std::uint8_t pixel = vgaDrawPixel();
    std::uint8_t* row = BackBuffer + vgaRowStart(y);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            row[x + static_cast<std::ptrdiff_t>(i)] = pixel;
        }
    }
}

void vgaPutRgbPixels(MesaContext*, std::uint32_t n, const std::int32_t x[], const std::int32_t y[],
                     const std::uint8_t red[], const std::uint8_t green[],
                     const std::uint8_t blue[], const std::uint8_t[], const std::uint8_t mask[]) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            vgaAllocColor(red[i], green[i], blue[i]);
            BackBuffer[vgaPixelOffset(x[i], y[i])] = vgaDrawPixel();
        }
    }
}

void vgaPutFlatRgbPixels(MesaContext*, std::uint32_t n, const std::int32_t x[],
                         const std::int32_t y[], const std::uint8_t mask[]) {
    vgaAllocColor(vgaCurrent->drawRed, vgaCurrent->drawGreen, vgaCurrent->drawBlue);
    const std::uint8_t pixel = vgaDrawPixel();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            BackBuffer[vgaPixelOffset(x[i], y[i])] = pixel;
        }
    }
}

void vgaPutIndexSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                     const std::uint32_t index[], const std::uint8_t mask[]) {
    std::uint8_t* row = BackBuffer + vgaRowStart(y);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            vgaCurrent->drawIndex = index[i];
            row[x + static_cast<std::ptrdiff_t>(i)] = vgaDrawPixel();
        }
    }
}

void vgaPutFlatIndexSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                         const std::uint8_t mask[]) {
    const std::uint8_t pixel = vgaDrawPixel();
    std::uint8_t* row = BackBuffer + vgaRowStart(y);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            row[x + static_cast<std::ptrdiff_t>(i)] = pixel;
        }
    }
}

void vgaPutIndexPixels(MesaContext*, std::uint32_t n, const std::int32_t x[],
                       const std::int32_t y[], const std::uint32_t index[],
                       const std::uint8_t mask[]) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            vgaCurrent->drawIndex = index[i];
            BackBuffer[vgaPixelOffset(x[i], y[i])] = vgaDrawPixel();
        }
    }
}

void vgaPutFlatIndexPixels(MesaContext*, std::uint32_t n, const std::int32_t x[],
                           const std::int32_t y[], const std::uint8_t mask[]) {
    const std::uint8_t pixel = vgaDrawPixel();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            BackBuffer[vgaPixelOffset(x[i], y[i])] = pixel;
        }
    }
}

// Read-back does not return the picture: every index reads as 1.
std::uint8_t vgaPeekPixel(std::int32_t, std::int32_t) {
    return 1;
}

void vgaGetIndexSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                     std::uint32_t index[]) {
    const std::int32_t row = vgaCurrent->height - 1 - y;
    for (std::uint32_t i = 0; i < n; ++i) {
        index[i] = vgaPeekPixel(x + static_cast<std::int32_t>(i), row);
    }
}

// Colours are not read back: the caller's arrays keep their contents.
void vgaGetRgbSpan(MesaContext*, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t[],
                   std::uint8_t[], std::uint8_t[], std::uint8_t[]) {}

void vgaGetIndexPixels(MesaContext*, std::uint32_t n, const std::int32_t x[],
                       const std::int32_t y[], std::uint32_t index[], const std::uint8_t[]) {
    const std::int32_t height = vgaCurrent->height;
    for (std::uint32_t i = 0; i < n; ++i) {
        index[i] = vgaPeekPixel(x[i], height - 1 - y[i]);
    }
}

void vgaGetRgbPixels(MesaContext*, std::uint32_t, const std::int32_t[], const std::int32_t[],
                     std::uint8_t[], std::uint8_t[], std::uint8_t[], std::uint8_t[],
                     const std::uint8_t[]) {}
