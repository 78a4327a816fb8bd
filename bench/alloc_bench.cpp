// The colour allocator as the RGB span writer drives it: spans of 320 pixels through
// vgaPutRgbSpan without a mask.
#include "bench/bench_scene.h"

#include "vgadriver/private/vga_alloc.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t SPAN = 320;

struct Span {
    std::array<std::uint8_t, SPAN> red{}, green{}, blue{}, alpha{};
    void set(std::uint32_t i, int r, int g, int b) {
        red[i] = static_cast<std::uint8_t>(r);
        green[i] = static_cast<std::uint8_t>(g);
        blue[i] = static_cast<std::uint8_t>(b);
    }
    void put(std::int32_t y) {
        vgaPutRgbSpan(nullptr, SPAN, 0, y, red.data(), green.data(), blue.data(), alpha.data(),
                      nullptr);
    }
};

// A fresh RGB display with an empty palette.
void openAllocator() {
    openBenchScene({1, false, 1});
    vgaResetAllocator();
}

void finish(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * SPAN);
    closeBenchScene();
}

// One colour: after the first pixel every pixel takes the repeated-colour shortcut.
void oneColour(benchmark::State& state) {
    openAllocator();
    Span span;
    for (std::uint32_t i = 0; i < SPAN; ++i) {
        span.set(i, 200, 100, 50);
    }
    std::int32_t y = 0;
    for (auto _ : state) {
        span.put(y);
        y = (y + 1) % 200;
    }
    finish(state);
}

// Four colours taking turns pixel by pixel: every pixel is a ColorCache lookup.
void fewColours(benchmark::State& state) {
    openAllocator();
    Span span;
    const int colours[4][3] = {{255, 51, 51}, {51, 255, 51}, {200, 40, 40}, {40, 200, 40}};
    for (std::uint32_t i = 0; i < SPAN; ++i) {
        span.set(i, colours[i % 4][0], colours[i % 4][1], colours[i % 4][2]);
    }
    std::int32_t y = 0;
    for (auto _ : state) {
        span.put(y);
        y = (y + 1) % 200;
    }
    finish(state);
}

// Palette full: 255 colours at red level 40 hold every entry, and every pixel is a colour not
// seen before, walking through all 262,144 reduced colours with red varying fastest (so the
// shortcut never applies). Each takes the neighbour search along the red axis: found at once
// when the colour one red level darker was assigned just before, else the full search and the
// random fallback. When the walk has used every colour the ColorCache goes back to its
// full-palette state: one 256 KiB copy every 819 spans, counted in the time.
void fullPalette(benchmark::State& state) {
    openAllocator();
    for (int k = 0; k < 255; ++k) {
        vgaAllocColor(40 * 4, (k / 16) * 4, (k % 16) * 16);
    }
    if (vgaNextPaletteIndex != 256) {
        state.SkipWithError("the palette did not fill");
        return;
    }
    std::vector<std::uint8_t> fullState(ColorCache, ColorCache + VGA_COLOR_CACHE_SIZE);
    std::vector<std::uint8_t> red(VGA_COLOR_CACHE_SIZE), green(VGA_COLOR_CACHE_SIZE),
        blue(VGA_COLOR_CACHE_SIZE), alpha(VGA_COLOR_CACHE_SIZE);
    for (std::uint32_t c = 0; c < VGA_COLOR_CACHE_SIZE; ++c) {
        red[c] = static_cast<std::uint8_t>(c % 64 * 4);
        green[c] = static_cast<std::uint8_t>(c / 64 % 64 * 4);
        blue[c] = static_cast<std::uint8_t>(c / 4096 * 4);
    }
    std::uint32_t next = 0;
    std::int32_t y = 0;
    for (auto _ : state) {
        if (next + SPAN > VGA_COLOR_CACHE_SIZE) {
            std::memcpy(ColorCache, fullState.data(), VGA_COLOR_CACHE_SIZE);
            next = 0;
        }
        vgaPutRgbSpan(nullptr, SPAN, 0, y, &red[next], &green[next], &blue[next], &alpha[next],
                      nullptr);
        next += SPAN;
        y = (y + 1) % 200;
    }
    finish(state);
}

} // namespace

BENCHMARK(oneColour)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(fewColours)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(fullPalette)->UseRealTime()->MinWarmUpTime(0.1);
