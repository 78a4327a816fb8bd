// Start-up to the first colour clear: the program's entry up to its event loop (command line,
// display opening with the driver context, scene set-up with the mesh, the first reshape), then
// the colour clear that begins the first frame. The baseline program times a bare OSMesa
// context of the same visual.
#include "bench/bench_scene.h"

#include "wave/wave.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

namespace {

void startUp(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        closeBenchScene();
        state.ResumeTiming();
        openBenchScene({10, false, 10});
        glClear(waveSettings.clearBits);
    }
    closeBenchScene();
}

} // namespace

BENCHMARK(startUp)->UseRealTime()->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);
