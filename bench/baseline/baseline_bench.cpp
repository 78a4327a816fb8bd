// The baselines: the wave program's OpenGL call stream rendered by OSMesa alone, with a finish
// per frame, into an 8-bit RGBA store (frameCost) and into the binding's float store
// (frameCostFloat); and a bare OSMesa context of the binding's visual created and made current.
#include "bench/baseline/baseline_display.h"
#include "bench/bench_scene.h"

#include "wave/wave.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void frameCostIn(benchmark::State& state, bool colorIndex, BaselineStore store) {
    baselineStore = store;
    openBenchScene({static_cast<std::int32_t>(state.range(0)), colorIndex, 10});
    for (auto _ : state) {
        drawFrame();
        glFinish();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    closeBenchScene();
}

void frameCost(benchmark::State& state, bool colorIndex) {
    frameCostIn(state, colorIndex, BaselineStore::bytes);
}

void frameCostFloat(benchmark::State& state, bool colorIndex) {
    frameCostIn(state, colorIndex, BaselineStore::floats);
}

// The binding's visual: RGBA with 16 depth, 8 stencil and 16 accumulation bits, rendering into
// 320 x 200 float RGBA.
void bareContext(benchmark::State& state) {
    std::vector<float> store(320 * 200 * 4);
    for (auto _ : state) {
        OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 8, 16, nullptr);
        if (context == nullptr || !OSMesaMakeCurrent(context, store.data(), GL_FLOAT, 320, 200)) {
            state.SkipWithError("OSMesa refused the context");
            break;
        }
        state.PauseTiming();
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        OSMesaDestroyContext(context);
        state.ResumeTiming();
    }
}

// The renderer the figures were measured with, for the report.
const bool rendererNoted = [] {
    std::vector<float> store(4);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 8, 16, nullptr);
    if (context != nullptr && OSMesaMakeCurrent(context, store.data(), GL_FLOAT, 1, 1)) {
        benchmark::AddCustomContext("gl_renderer",
                                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        benchmark::AddCustomContext("gl_version",
                                    reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    }
    if (context != nullptr) {
        OSMesaDestroyContext(context);
    }
    return true;
}();

} // namespace

RIPPLEX_FRAME_COST_BENCHMARKS(frameCost);
RIPPLEX_FRAME_COST_BENCHMARKS(frameCostFloat);
BENCHMARK(bareContext)->UseRealTime()->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);
