// Sixteen bytes at once for the span writers (vga_spans.cpp): SSE2, NEON on arm64, else plain
// loops over an array, each giving the same lanes.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

constexpr std::uint32_t VGA_BLOCK = 16;

// Sixteen bytes at once, and their lanes as bit sets: VGA_LANE bits a lane, the first lane's
// lowest, VGA_LANE_BITS the lowest bit of each lane.
#if defined(__SSE2__)
using VgaBytes = __m128i;
constexpr int VGA_LANE = 1;
constexpr std::uint64_t VGA_LANE_BITS = 0xFFFF;

inline VgaBytes vgaLoad(const std::uint8_t bytes[]) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
inline void vgaStore(std::uint8_t bytes[], VgaBytes lanes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), lanes);
}
inline VgaBytes vgaSplat(std::uint8_t byte) {
    return _mm_set1_epi8(static_cast<char>(byte));
}
// Lanes all ones where the byte is 0, or where the lane is the given one or after it.
inline VgaBytes vgaZero(VgaBytes lanes) {
    return _mm_cmpeq_epi8(lanes, _mm_setzero_si128());
}
inline VgaBytes vgaFrom(int lane) {
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_cmpgt_epi8(lanes, _mm_set1_epi8(static_cast<char>(lane - 1)));
}
// Of lanes all ones or 0: yes where all ones, no elsewhere; and their bit set.
inline VgaBytes vgaSelect(VgaBytes which, VgaBytes yes, VgaBytes no) {
    return _mm_or_si128(_mm_and_si128(which, yes), _mm_andnot_si128(which, no));
}
inline std::uint64_t vgaBits(VgaBytes lanes) {
    return static_cast<std::uint64_t>(_mm_movemask_epi8(lanes));
}
// Sixteen components' DAC levels against the one before each: 16-bit shifts, then the bits
// shifted in from each byte's neighbour cleared. The first lane's answer is not used.
inline VgaBytes vgaSameLevels(const std::uint8_t component[]) {
    const __m128i levels = _mm_and_si128(_mm_srli_epi16(vgaLoad(component), 2), vgaSplat(0x3F));
    return _mm_cmpeq_epi8(levels, _mm_slli_si128(levels, 1));
}
inline VgaBytes vgaAnd(VgaBytes a, VgaBytes b) {
    return _mm_and_si128(a, b);
}
#elif defined(__aarch64__)
using VgaBytes = uint8x16_t;
constexpr int VGA_LANE = 4; // the narrowing in vgaBits keeps four bits a lane
constexpr std::uint64_t VGA_LANE_BITS = 0x1111111111111111;

inline VgaBytes vgaLoad(const std::uint8_t bytes[]) {
    return vld1q_u8(bytes);
}
inline void vgaStore(std::uint8_t bytes[], VgaBytes lanes) {
    vst1q_u8(bytes, lanes);
}
inline VgaBytes vgaSplat(std::uint8_t byte) {
    return vdupq_n_u8(byte);
}
inline VgaBytes vgaZero(VgaBytes lanes) {
    return vceqzq_u8(lanes);
}
inline VgaBytes vgaFrom(int lane) {
    static constexpr std::uint8_t LANES[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                               8, 9, 10, 11, 12, 13, 14, 15};
    return vcgeq_u8(vld1q_u8(LANES), vdupq_n_u8(static_cast<std::uint8_t>(lane)));
}
inline VgaBytes vgaSelect(VgaBytes which, VgaBytes yes, VgaBytes no) {
    return vbslq_u8(which, yes, no);
}
inline std::uint64_t vgaBits(VgaBytes lanes) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(lanes), 4)), 0);
}
inline VgaBytes vgaSameLevels(const std::uint8_t component[]) {
    const uint8x16_t levels = vshrq_n_u8(vld1q_u8(component), 2);
    return vceqq_u8(levels, vextq_u8(levels, levels, 15));
}
inline VgaBytes vgaAnd(VgaBytes a, VgaBytes b) {
    return vandq_u8(a, b);
}
#else
struct VgaBytes {
    std::uint8_t lane[VGA_BLOCK];
};
constexpr int VGA_LANE = 1;
constexpr std::uint64_t VGA_LANE_BITS = 0xFFFF;

// Each lane's byte from f(lane).
template <typename F> inline VgaBytes vgaLanes(F f) {
    VgaBytes lanes{};
    for (std::uint32_t i = 0; i < VGA_BLOCK; ++i) {
        lanes.lane[i] = static_cast<std::uint8_t>(f(i));
    }
    return lanes;
}
inline VgaBytes vgaLoad(const std::uint8_t bytes[]) {
    return vgaLanes([&](std::uint32_t i) { return bytes[i]; });
}
inline void vgaStore(std::uint8_t bytes[], VgaBytes lanes) {
    std::memcpy(bytes, lanes.lane, VGA_BLOCK);
}
inline VgaBytes vgaSplat(std::uint8_t byte) {
    return vgaLanes([&](std::uint32_t) { return byte; });
}
inline VgaBytes vgaZero(VgaBytes lanes) {
    return vgaLanes([&](std::uint32_t i) { return lanes.lane[i] == 0 ? 0xFF : 0; });
}
inline VgaBytes vgaFrom(int lane) {
    return vgaLanes([&](std::uint32_t i) { return static_cast<int>(i) >= lane ? 0xFF : 0; });
}
inline VgaBytes vgaSelect(VgaBytes which, VgaBytes yes, VgaBytes no) {
    return vgaLanes([&](std::uint32_t i) { return which.lane[i] != 0 ? yes.lane[i] : no.lane[i]; });
}
inline std::uint64_t vgaBits(VgaBytes lanes) {
    std::uint64_t bits = 0;
    for (std::uint32_t i = 0; i < VGA_BLOCK; ++i) {
        bits |= static_cast<std::uint64_t>(lanes.lane[i] != 0) << i;
    }
    return bits;
}
inline VgaBytes vgaSameLevels(const std::uint8_t component[]) {
    return vgaLanes([&](std::uint32_t i) {
        return i > 0 && component[i] >> 2 == component[i - 1] >> 2 ? 0xFF : 0;
    });
}
inline VgaBytes vgaAnd(VgaBytes a, VgaBytes b) {
    return vgaLanes([&](std::uint32_t i) { return a.lane[i] & b.lane[i]; });
}
#endif
