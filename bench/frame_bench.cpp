// Frame cost: one pass of the program's drawing, headless and unpaced. drawFrame's colour clear
// hands the previous frame's pixels to the driver and presents them, then the strips are drawn.
#include "bench/bench_scene.h"

#include "wave/wave.h"

#include <benchmark/benchmark.h>

namespace {

void frameCost(benchmark::State& state, bool colorIndex) {
    openBenchScene({static_cast<std::int32_t>(state.range(0)), colorIndex, 10});
    for (auto _ : state) {
        drawFrame();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    closeBenchScene();
}

} // namespace

RIPPLEX_FRAME_COST_BENCHMARKS(frameCost);
