// Presentation: vgaClearBuffer's copy of the BackBuffer into frame memory and its zeroing,
// against a plain memcpy and memset of the same 64,000 bytes between the same two blocks.
#include "pc/pc.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void present(benchmark::State& state) {
    std::vector<std::uint8_t> picture(PC_FRAME_BYTES, 7);
    std::uint8_t* saved = BackBuffer;
    BackBuffer = picture.data();
    for (auto _ : state) {
        vgaClearBuffer(nullptr, 1, 0, 0, 320, 200);
        benchmark::ClobberMemory();
    }
    BackBuffer = saved;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PC_FRAME_BYTES);
}

void memcpyAndMemset(benchmark::State& state) {
    std::vector<std::uint8_t> picture(PC_FRAME_BYTES, 7);
    std::uint8_t* screen = pcFrameMemory();
    for (auto _ : state) {
        std::uint8_t* from = picture.data();
        benchmark::DoNotOptimize(from);
        std::memcpy(screen, from, PC_FRAME_BYTES);
        std::memset(from, 0, PC_FRAME_BYTES);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PC_FRAME_BYTES);
}

} // namespace

BENCHMARK(present)->MinWarmUpTime(0.1);
BENCHMARK(memcpyAndMemset)->MinWarmUpTime(0.1);
