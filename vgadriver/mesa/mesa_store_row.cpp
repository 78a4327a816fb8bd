// Reading one row of the float store: which pixels were drawn, and their components as the
// writers take them. Sixteen pixels at a time with SSE2 or NEON where the host has one; the scalar
// loop gives the same bytes (mesaScaled: NaN and negatives to 0, above 1 to 1, times the scale,
// truncated).
#include "vgadriver/mesa/mesa_store_row.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

std::uint32_t mesaDrawnRowScalar(const float* pixels, std::uint32_t from, std::uint32_t width,
                                 std::uint8_t mask[]) {
    std::uint32_t drawn = 0;
    for (std::uint32_t x = from; x < width; ++x) {
        mask[x] = pixels[x * 4 + 3] >= 0.0f;
        drawn += mask[x];
    }
    return drawn;
}

std::uint32_t mesaConvertRgbScalar(const float* pixels, std::uint32_t from, std::uint32_t width,
                                   const float scale[4], const MesaRgbRow& row) {
    const std::uint32_t drawn = mesaDrawnRowScalar(pixels, from, width, row.mask);
    for (std::uint32_t x = from; x < width; ++x) {
        if (row.mask[x] != 0) {
            row.red[x] = mesaScaled(pixels[x * 4], scale[0]);
            row.green[x] = mesaScaled(pixels[x * 4 + 1], scale[1]);
            row.blue[x] = mesaScaled(pixels[x * 4 + 2], scale[2]);
            row.alpha[x] = mesaScaled(pixels[x * 4 + 3], scale[3]);
        }
    }
    return drawn;
}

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
        index[x] = mask[x] ? pixel[0] : 0;
        drawn += mask[x];
    }
    return drawn;
}

#if defined(__SSE2__)

// Four pixels' components, transposed: one vector a component.
struct MesaQuad {
    __m128 red;
    __m128 green;
    __m128 blue;
    __m128 alpha;
};

MesaQuad mesaLoadQuad(const float* pixels) {
    MesaQuad quad{_mm_loadu_ps(pixels), _mm_loadu_ps(pixels + 4), _mm_loadu_ps(pixels + 8),
                  _mm_loadu_ps(pixels + 12)};
    _MM_TRANSPOSE4_PS(quad.red, quad.green, quad.blue, quad.alpha);
    return quad;
}

// mesaScaled on four components: max with 0 first (a NaN gives 0), then min with 1.
__m128i mesaScaledQuad(__m128 component, __m128 scale) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(component, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_mul_ps(clamped, scale));
}

// The sum of sixteen bytes.
std::uint32_t mesaByteSum(__m128i bytes) {
    const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums) +
                                      _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// Sixteen values 0..255 (or 0 and -1) as sixteen bytes.
__m128i mesaPackBytes(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

// Sixteen 8-bit pixels (four a vector, red first) as one vector a component.
struct MesaPlanes {
    __m128i red;
    __m128i green;
    __m128i blue;
    __m128i alpha;
};

// Three rounds of byte interleaving take four pixels' RGBA to r0..r7 g0..g7 and b0..b7 a0..a7
// for each half; the halves' quadwords then join.
MesaPlanes mesaSplitPixels(const __m128i quads[4]) {
    __m128i halves[4];
    for (int h = 0; h < 2; ++h) {
        const __m128i a0 = _mm_unpacklo_epi8(quads[2 * h], quads[2 * h + 1]);
        const __m128i a1 = _mm_unpackhi_epi8(quads[2 * h], quads[2 * h + 1]);
        const __m128i b0 = _mm_unpacklo_epi8(a0, a1);
        const __m128i b1 = _mm_unpackhi_epi8(a0, a1);
        halves[2 * h] = _mm_unpacklo_epi8(b0, b1);     // red, green
        halves[2 * h + 1] = _mm_unpackhi_epi8(b0, b1); // blue, alpha
    }
    return MesaPlanes{
        _mm_unpacklo_epi64(halves[0], halves[2]), _mm_unpackhi_epi64(halves[0], halves[2]),
        _mm_unpacklo_epi64(halves[1], halves[3]), _mm_unpackhi_epi64(halves[1], halves[3])};
}

#elif defined(__aarch64__)

// Sixteen lane masks (all ones or zero), four a vector, as sixteen bytes 1 or 0.
uint8x16_t mesaMarks(const uint32x4_t drawn[4]) {
    const uint16x8_t low = vcombine_u16(vmovn_u32(drawn[0]), vmovn_u32(drawn[1]));
    const uint16x8_t high = vcombine_u16(vmovn_u32(drawn[2]), vmovn_u32(drawn[3]));
    return vandq_u8(vcombine_u8(vmovn_u16(low), vmovn_u16(high)), vdupq_n_u8(1));
}

// mesaScaled on four components: at most 1, times the scale, truncated. The conversion saturates:
// negatives and NaN give 0.
uint32x4_t mesaScaledQuad(float32x4_t component, float32x4_t scale) {
    return vcvtq_u32_f32(vmulq_f32(vminq_f32(component, vdupq_n_f32(1.0f)), scale));
}

// Sixteen values 0..255 as sixteen bytes.
uint8x16_t mesaNarrowBytes(uint32x4_t a, uint32x4_t b, uint32x4_t c, uint32x4_t d) {
    return vcombine_u8(vmovn_u16(vcombine_u16(vmovn_u32(a), vmovn_u32(b))),
                       vmovn_u16(vcombine_u16(vmovn_u32(c), vmovn_u32(d))));
}

#endif

} // namespace

std::uint32_t mesaDrawnRow(const float* pixels, std::uint32_t width, std::uint8_t mask[]) {
    std::uint32_t drawn = 0;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128i one = _mm_set1_epi8(1);
    for (; x + 16 <= width; x += 16) {
        __m128i marks[4];
        for (int k = 0; k < 4; ++k) {
            const MesaQuad quad = mesaLoadQuad(pixels + (x + 4 * k) * 4);
            marks[k] = _mm_castps_si128(_mm_cmpge_ps(quad.alpha, zero));
        }
        const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(marks[0], marks[1]),
                                              _mm_packs_epi32(marks[2], marks[3]));
        const __m128i marks01 = _mm_and_si128(bytes, one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), marks01);
        drawn += mesaByteSum(marks01);
    }
#elif defined(__aarch64__)
    for (; x + 16 <= width; x += 16) {
        uint32x4_t marks[4];
        for (int k = 0; k < 4; ++k) {
            // vld4q_f32 takes four pixels apart into one vector a component.
            marks[k] = vcgeq_f32(vld4q_f32(pixels + (x + 4 * k) * 4).val[3], vdupq_n_f32(0.0f));
        }
        const uint8x16_t marks01 = mesaMarks(marks);
        vst1q_u8(mask + x, marks01);
        drawn += vaddvq_u8(marks01);
    }
#endif
    return drawn + mesaDrawnRowScalar(pixels, x, width, mask);
}

std::uint32_t mesaConvertRgbRow(const float* pixels, std::uint32_t width, const float scale[4],
                                const MesaRgbRow& row) {
    std::uint32_t drawn = 0;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128i one = _mm_set1_epi8(1);
    const __m128 redScale = _mm_set1_ps(scale[0]);
    const __m128 greenScale = _mm_set1_ps(scale[1]);
    const __m128 blueScale = _mm_set1_ps(scale[2]);
    const __m128 alphaScale = _mm_set1_ps(scale[3]);
    for (; x + 16 <= width; x += 16) {
        MesaQuad quads[4];
        __m128i marks[4];
        for (int k = 0; k < 4; ++k) {
            quads[k] = mesaLoadQuad(pixels + (x + 4 * k) * 4);
            marks[k] = _mm_castps_si128(_mm_cmpge_ps(quads[k].alpha, zero));
        }
        const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(marks[0], marks[1]),
                                              _mm_packs_epi32(marks[2], marks[3]));
        const __m128i marks01 = _mm_and_si128(bytes, one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.mask + x), marks01);
        if (_mm_movemask_epi8(bytes) == 0) {
            continue; // nothing drawn here: the components are not needed
        }
        drawn += mesaByteSum(marks01);
        auto store = [&](std::uint8_t* out, __m128 MesaQuad::*component, __m128 componentScale) {
            const __m128i packed =
                mesaPackBytes(mesaScaledQuad(quads[0].*component, componentScale),
                              mesaScaledQuad(quads[1].*component, componentScale),
                              mesaScaledQuad(quads[2].*component, componentScale),
                              mesaScaledQuad(quads[3].*component, componentScale));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packed);
        };
        store(row.red, &MesaQuad::red, redScale);
        store(row.green, &MesaQuad::green, greenScale);
        store(row.blue, &MesaQuad::blue, blueScale);
        store(row.alpha, &MesaQuad::alpha, alphaScale);
    }
#elif defined(__aarch64__)
    const float32x4_t scales[4] = {vdupq_n_f32(scale[0]), vdupq_n_f32(scale[1]),
                                   vdupq_n_f32(scale[2]), vdupq_n_f32(scale[3])};
    std::uint8_t* const channels[4] = {row.red, row.green, row.blue, row.alpha};
    for (; x + 16 <= width; x += 16) {
        float32x4x4_t quads[4];
        uint32x4_t marks[4];
        for (int k = 0; k < 4; ++k) {
            quads[k] = vld4q_f32(pixels + (x + 4 * k) * 4);
            marks[k] = vcgeq_f32(quads[k].val[3], vdupq_n_f32(0.0f));
        }
        const uint8x16_t marks01 = mesaMarks(marks);
        vst1q_u8(row.mask + x, marks01);
        const std::uint32_t blockDrawn = vaddvq_u8(marks01);
        if (blockDrawn == 0) {
            continue; // nothing drawn here: the components are not needed
        }
        drawn += blockDrawn;
        for (int c = 0; c < 4; ++c) {
            vst1q_u8(channels[c] + x, mesaNarrowBytes(mesaScaledQuad(quads[0].val[c], scales[c]),
                                                      mesaScaledQuad(quads[1].val[c], scales[c]),
                                                      mesaScaledQuad(quads[2].val[c], scales[c]),
                                                      mesaScaledQuad(quads[3].val[c], scales[c])));
        }
    }
#endif
    return drawn + mesaConvertRgbScalar(pixels, x, width, scale, row);
}

std::uint32_t mesaConvertByteRow(const std::uint8_t* pixels, std::uint32_t width,
                                 std::uint8_t alpha, const MesaRgbRow& row) {
    std::uint32_t drawn = 0;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    const __m128i alphas = _mm_set1_epi8(static_cast<char>(alpha));
    for (; x + 16 <= width; x += 16) {
        __m128i quads[4];
        for (int k = 0; k < 4; ++k) {
            quads[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + (x + 4 * k) * 4));
        }
        const MesaPlanes planes = mesaSplitPixels(quads);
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
