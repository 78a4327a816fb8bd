// Reading one store row for the writers: which pixels were drawn, and their components as the
// writers take them. The float store's rows are plain loops: the program draws every frame in the
// 8-bit store. Its rows go sixteen pixels at a time with SSE2 or NEON where the host has one
// (plain loops, even written for the vectorisers, took 1.2 to 3 times as long with GCC 12 and
// clang 14); the scalar loop gives the same bytes and takes the rest of the row.
#include "vgadriver/mesa/mesa_store_row.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

// Here an alpha of 0 means not drawn, unlike the float store, where 0 is drawn. The stored alpha
// serves only as that mark; the caller's alpha is what goes out. Components are copied without
// testing the mask, since undrawn bytes carry no promise.
std::uint32_t mesaConvertByteScalar(const std::uint8_t* pixels, std::uint32_t from,
                                    std::uint32_t width, std::uint8_t alpha,
                                    const MesaRgbRow& row) {
    std::uint32_t drawn = 0;
    for (std::uint32_t x = from; x < width; ++x) {
        const std::uint8_t* pixel = pixels + x * 4;
        row.mask[x] = pixel[3] != 0;
        drawn += row.mask[x];
        row.red[x] = pixel[0];
        row.green[x] = pixel[1];
        row.blue[x] = pixel[2];
        row.alpha[x] = alpha;
    }
    return drawn;
}

std::uint32_t mesaIndexByteScalar(const std::uint8_t* pixels, std::uint32_t from,
                                  std::uint32_t width, std::uint32_t index[], std::uint8_t mask[]) {
    std::uint32_t drawn = 0;
    for (std::uint32_t x = from; x < width; ++x) {
        const std::uint8_t* pixel = pixels + x * 4;
        mask[x] = pixel[3] != 0;
        // Undrawn pixels get an explicit 0, so index[] is defined for every column handled,
        // whatever red byte the store holds there.
        index[x] = mask[x] ? pixel[0] : 0;
        drawn += mask[x];
    }
    return drawn;
}

#if defined(__SSE2__)

// The sum of sixteen bytes.
std::uint32_t mesaByteSum(__m128i bytes) {
    // The sum of absolute differences from zero leaves two totals, one for each eight bytes, in
    // the low and high halves; the shift brings the high one down to be added.
    const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums) +
                                      _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// Sixteen 8-bit pixels as one vector a component.
struct MesaPlanes {
    __m128i red;
    __m128i green;
    __m128i blue;
    __m128i alpha;
};

// Three rounds of byte interleaving take four pixels' RGBA to r0..r7 g0..g7 and b0..b7 a0..a7
// for each half; the halves' quadwords then join.
MesaPlanes mesaSplitPixels(const std::uint8_t* pixels) {
    __m128i halves[4];
    for (int h = 0; h < 2; ++h) {
        const auto* quads = reinterpret_cast<const __m128i*>(pixels + 32 * h);
        const __m128i first = _mm_loadu_si128(quads);
        const __m128i second = _mm_loadu_si128(quads + 1);
        const __m128i a0 = _mm_unpacklo_epi8(first, second);
        const __m128i a1 = _mm_unpackhi_epi8(first, second);
        const __m128i b0 = _mm_unpacklo_epi8(a0, a1);
        const __m128i b1 = _mm_unpackhi_epi8(a0, a1);
        halves[2 * h] = _mm_unpacklo_epi8(b0, b1);     // red, green
        halves[2 * h + 1] = _mm_unpackhi_epi8(b0, b1); // blue, alpha
    }
    return MesaPlanes{
        _mm_unpacklo_epi64(halves[0], halves[2]), _mm_unpackhi_epi64(halves[0], halves[2]),
        _mm_unpacklo_epi64(halves[1], halves[3]), _mm_unpackhi_epi64(halves[1], halves[3])};
}

#endif

} // namespace

std::uint32_t mesaDrawnRow(const float* pixels, std::uint32_t width, std::uint8_t mask[]) {
    std::uint32_t drawn = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        mask[x] = pixels[x * 4 + 3] >= 0.0f;
        drawn += mask[x];
    }
    return drawn;
}

std::uint32_t mesaConvertRgbRow(const float* pixels, std::uint32_t width, const float scale[4],
                                const MesaRgbRow& row) {
    const std::uint32_t drawn = mesaDrawnRow(pixels, width, row.mask);
    std::uint8_t* const channels[4] = {row.red, row.green, row.blue, row.alpha};
    for (std::uint32_t x = 0; x < width; ++x) {
        if (row.mask[x] == 0) {
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            channels[c][x] = mesaScaled(pixels[x * 4 + c], scale[c]);
        }
    }
    return drawn;
}

std::uint32_t mesaConvertByteRow(const std::uint8_t* pixels, std::uint32_t width,
                                 std::uint8_t alpha, const MesaRgbRow& row) {
    std::uint32_t drawn = 0;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    const __m128i alphas = _mm_set1_epi8(static_cast<char>(alpha));
    for (; x + 16 <= width; x += 16) {
        const MesaPlanes planes = mesaSplitPixels(pixels + x * 4);
        const __m128i notDrawn = _mm_cmpeq_epi8(planes.alpha, _mm_setzero_si128());
        const __m128i marks = _mm_andnot_si128(notDrawn, one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.mask + x), marks);
        drawn += mesaByteSum(marks);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.red + x), planes.red);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.green + x), planes.green);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.blue + x), planes.blue);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.alpha + x), alphas);
    }
#elif defined(__aarch64__)
    const uint8x16_t alphas = vdupq_n_u8(alpha);
    for (; x + 16 <= width; x += 16) {
        // vld4q_u8 takes sixteen pixels apart into one vector a component.
        const uint8x16x4_t planes = vld4q_u8(pixels + x * 4);
        const uint8x16_t marks = vminq_u8(planes.val[3], vdupq_n_u8(1));
        vst1q_u8(row.mask + x, marks);
        drawn += vaddvq_u8(marks);
        vst1q_u8(row.red + x, planes.val[0]);
        vst1q_u8(row.green + x, planes.val[1]);
        vst1q_u8(row.blue + x, planes.val[2]);
        vst1q_u8(row.alpha + x, alphas);
    }
#endif
    return drawn + mesaConvertByteScalar(pixels, x, width, alpha, row);
}

std::uint32_t mesaIndexByteRow(const std::uint8_t* pixels, std::uint32_t width,
                               std::uint32_t index[], std::uint8_t mask[]) {
    std::uint32_t drawn = 0;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i one = _mm_set1_epi8(1);
    for (; x + 16 <= width; x += 16) {
        __m128i notDrawn[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i quad =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + (x + 4 * k) * 4));
            notDrawn[k] = _mm_cmpeq_epi32(_mm_srli_epi32(quad, 24), _mm_setzero_si128());
            const __m128i indices = _mm_andnot_si128(notDrawn[k], _mm_and_si128(quad, low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index + x + 4 * k), indices);
        }
        const __m128i undrawn = _mm_packs_epi16(_mm_packs_epi32(notDrawn[0], notDrawn[1]),
                                                _mm_packs_epi32(notDrawn[2], notDrawn[3]));
        const __m128i marks = _mm_andnot_si128(undrawn, one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), marks);
        drawn += mesaByteSum(marks);
    }
#elif defined(__aarch64__)
    for (; x + 16 <= width; x += 16) {
        const uint8x16x4_t planes = vld4q_u8(pixels + x * 4);
        const uint8x16_t marks = vminq_u8(planes.val[3], vdupq_n_u8(1));
        vst1q_u8(mask + x, marks);
        drawn += vaddvq_u8(marks);
        // The red byte where drawn, 0 elsewhere, widened to 32 bits.
        const uint8x16_t red = vandq_u8(planes.val[0], vtstq_u8(planes.val[3], planes.val[3]));
        const uint16x8_t halves[2] = {vmovl_u8(vget_low_u8(red)), vmovl_high_u8(red)};
        for (int h = 0; h < 2; ++h) {
            vst1q_u32(index + x + 8 * h, vmovl_u16(vget_low_u16(halves[h])));
            vst1q_u32(index + x + 8 * h + 4, vmovl_high_u16(halves[h]));
        }
    }
#endif
    return drawn + mesaIndexByteScalar(pixels, x, width, index, mask);
}
