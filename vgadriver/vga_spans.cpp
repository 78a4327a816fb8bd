// Span and pixel writers and readers. The library's y counts rows up from the bottom; the
// BackBuffer keeps row 0 at the top, so every row is flipped against the context's height.
// The library only passes masked-in pixels that lie inside the buffer, so nothing is clipped.
#include "pc/pc.h"
#include "vgadriver/private/vga_alloc.h"
#include "vgadriver/private/vga_bytes.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

// Offset of the first pixel of row y (library convention) in the BackBuffer.
std::ptrdiff_t vgaRowStart(std::int32_t y) {
    return static_cast<std::ptrdiff_t>(vgaCurrentContext()->height - 1 - y) * PC_SCREEN_WIDTH;
}

std::ptrdiff_t vgaPixelOffset(std::int32_t x, std::int32_t y) {
    return vgaRowStart(y) + x;
}

// The allocator on the current context's drawing colour.
void vgaAllocDrawColor() {
    const VgaContext* current = vgaCurrentContext();
    vgaAllocColor(current->drawRed, current->drawGreen, current->drawBlue);
}

// The low 8 bits of the drawing index, as one pixel holds it.
std::uint8_t vgaDrawPixel() {
    return static_cast<std::uint8_t>(vgaCurrentContext()->drawIndex);
}

std::uint32_t vgaPackLevels(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

// Which pixels of a block are masked in, a bit set of VGA_LANE bits a pixel.
std::uint64_t vgaMaskedIn(const std::uint8_t mask[]) {
    return mask == nullptr ? VGA_LANE_BITS : ~vgaBits(vgaZero(vgaLoad(mask))) & VGA_LANE_BITS;
}

// The low 8 bits of VGA_BLOCK indices, into as many pixels.
void vgaPutLowBytes(const std::uint32_t index[], std::uint8_t pixels[]) {
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xFF);
    __m128i words[4];
    for (int k = 0; k < 4; ++k) {
        words[k] =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(index + 4 * k)), low);
    }
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), bytes);
#elif defined(__aarch64__)
    // Each narrowing keeps the low half of every lane.
    const uint16x8_t low[2] = {
        vcombine_u16(vmovn_u32(vld1q_u32(index)), vmovn_u32(vld1q_u32(index + 4))),
        vcombine_u16(vmovn_u32(vld1q_u32(index + 8)), vmovn_u32(vld1q_u32(index + 12)))};
    vst1q_u8(pixels, vcombine_u8(vmovn_u16(low[0]), vmovn_u16(low[1])));
#else
    for (std::uint32_t i = 0; i < VGA_BLOCK; ++i) {
        pixels[i] = static_cast<std::uint8_t>(index[i]);
    }
#endif
}

// The RGB span writer's allocator state: the last reduced colour packed into one word
// (vgaLastColor's first value packs to none of a real colour's) and its index, read back from
// drawIndex only after the allocator ran.
struct VgaRgbWriter {
    VgaContext* current;
    std::uint32_t last;
    std::uint8_t pixel;
    bool withinRow; // the whole span lies in its row: a block may rewrite its masked-out pixels
};

// The index of a colour, the allocator's shortcut taken here.
std::uint8_t vgaRgbPixel(VgaRgbWriter& writer, std::uint8_t red, std::uint8_t green,
                         std::uint8_t blue) {
    const auto r = static_cast<std::uint8_t>(red >> 2);
    const auto g = static_cast<std::uint8_t>(green >> 2);
    const auto b = static_cast<std::uint8_t>(blue >> 2);
    const std::uint32_t levels = vgaPackLevels(r, g, b);
    if (levels != writer.last) {
        vgaAllocNewColor(writer.current, r, g, b);
        writer.last = levels;
        writer.pixel = static_cast<std::uint8_t>(writer.current->drawIndex);
    }
    return writer.pixel;
}

// One block of VGA_BLOCK pixels; returns one past its last masked-in pixel, 0 for none. The
// allocator is asked only where a run of one colour may start: at the first masked-in pixel, and
// at each whose levels differ from the pixel's before or whose pixel before is masked out. Each
// run's index fills the block from its start on; the runs after it overwrite the rest.
std::uint32_t vgaPutRgbBlock(VgaRgbWriter& writer, const std::uint8_t red[],
                             const std::uint8_t green[], const std::uint8_t blue[],
                             const std::uint8_t mask[], std::uint8_t row[]) {
    const std::uint64_t in = vgaMaskedIn(mask);
    if (in == 0) {
        return 0;
    }
    const std::uint64_t same =
        vgaBits(vgaAnd(vgaAnd(vgaSameLevels(red), vgaSameLevels(green)), vgaSameLevels(blue)));
    std::uint64_t starts = in & ~(same & in << VGA_LANE);
    VgaBytes pixels = vgaSplat(writer.pixel);
    while (starts != 0) {
        const int start = std::countr_zero(starts) / VGA_LANE;
        starts &= starts - 1;
        const std::uint8_t pixel = vgaRgbPixel(writer, red[start], green[start], blue[start]);
        pixels = vgaSelect(vgaFrom(start), vgaSplat(pixel), pixels);
    }
    if (in == VGA_LANE_BITS) {
        vgaStore(row, pixels);
    } else if (writer.withinRow) {
        vgaStore(row, vgaSelect(vgaZero(vgaLoad(mask)), vgaLoad(row), pixels));
    } else {
        // The masked-in pixels only: masked-out ones may lie outside the buffer.
        std::uint8_t block[VGA_BLOCK];
        vgaStore(block, pixels);
        for (std::uint32_t k = 0; k < VGA_BLOCK; ++k) {
            if (mask[k] != 0) {
                row[k] = block[k];
            }
        }
    }
    return static_cast<std::uint32_t>(63 - std::countl_zero(in)) / VGA_LANE + 1;
}

} // namespace

// The drawing colour is stored once, from the last pixel written, as the allocator leaves it.
// Sixteen pixels at a time go through vgaPutRgbBlock, the rest pixel by pixel.
void vgaPutRgbSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                   const std::uint8_t red[], const std::uint8_t green[], const std::uint8_t blue[],
                   const std::uint8_t[], const std::uint8_t mask[]) {
    VgaContext* current = vgaCurrentContext();
    std::uint8_t* row = BackBuffer + vgaRowStart(y) + x;
    VgaRgbWriter writer{current, vgaPackLevels(vgaLastColor[0], vgaLastColor[1], vgaLastColor[2]),
                        static_cast<std::uint8_t>(current->drawIndex),
                        x >= 0 && static_cast<std::int64_t>(x) + n <= PC_SCREEN_WIDTH};
    std::uint32_t written = 0; // one past the last pixel written
    std::uint32_t i = 0;
    for (; i + VGA_BLOCK <= n; i += VGA_BLOCK) {
        const std::uint32_t end = vgaPutRgbBlock(writer, red + i, green + i, blue + i,
                                                 mask == nullptr ? nullptr : mask + i, row + i);
        written = end != 0 ? i + end : written;
    }
    for (; i < n; ++i) {
        if (mask == nullptr || mask[i] != 0) {
            row[i] = vgaRgbPixel(writer, red[i], green[i], blue[i]);
            written = i + 1;
        }
    }
    if (written != 0) {
        current->drawRed = red[written - 1];
        current->drawGreen = green[written - 1];
        current->drawBlue = blue[written - 1];
    }
}

void vgaPutFlatRgbSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                       const std::uint8_t mask[]) {
    // Once, before any pixel: even an empty span may program a palette entry.
    vgaAllocDrawColor();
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
    vgaAllocDrawColor();
    const std::uint8_t pixel = vgaDrawPixel();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            BackBuffer[vgaPixelOffset(x[i], y[i])] = pixel;
        }
    }
}

// Sixteen pixels at a time are skipped when all are masked out, or written at once, each the low
// 8 bits of its index, when all are masked in; any other block goes pixel by pixel.
void vgaPutIndexSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                     const std::uint32_t index[], const std::uint8_t mask[]) {
    std::uint8_t* row = BackBuffer + vgaRowStart(y) + x;
    std::uint32_t written = 0; // one past the last pixel written
    std::uint32_t i = 0;
    while (i < n) {
        std::uint32_t stop = n;
        if (i + VGA_BLOCK <= n) {
            const std::uint64_t in = vgaMaskedIn(mask + i);
            if (in == 0) {
                i += VGA_BLOCK;
                continue;
            }
            if (in == VGA_LANE_BITS) {
                vgaPutLowBytes(index + i, row + i);
                i += VGA_BLOCK;
                written = i;
                continue;
            }
            stop = i + VGA_BLOCK;
        }
        for (; i < stop; ++i) {
            if (mask[i] != 0) {
                row[i] = static_cast<std::uint8_t>(index[i]);
                written = i + 1;
            }
        }
    }
    if (written != 0) {
        vgaCurrentContext()->drawIndex = index[written - 1];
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
            vgaCurrentContext()->drawIndex = index[i];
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
    const std::int32_t row = vgaCurrentContext()->height - 1 - y;
    for (std::uint32_t i = 0; i < n; ++i) {
        index[i] = vgaPeekPixel(x + static_cast<std::int32_t>(i), row);
    }
}

// Colours are not read back: the caller's arrays keep their contents.
void vgaGetRgbSpan(MesaContext*, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t[],
                   std::uint8_t[], std::uint8_t[], std::uint8_t[]) {}

void vgaGetIndexPixels(MesaContext*, std::uint32_t n, const std::int32_t x[],
                       const std::int32_t y[], std::uint32_t index[], const std::uint8_t[]) {
    const std::int32_t height = vgaCurrentContext()->height;
    for (std::uint32_t i = 0; i < n; ++i) {
        index[i] = vgaPeekPixel(x[i], height - 1 - y[i]);
    }
}

void vgaGetRgbPixels(MesaContext*, std::uint32_t, const std::int32_t[], const std::int32_t[],
                     std::uint8_t[], std::uint8_t[], std::uint8_t[], std::uint8_t[],
                     const std::uint8_t[]) {}
