// The program's start-up as the benchmarks repeat it: command line, display, scene and the
// event loop's first reshape, for a chosen grid and colour mode; and the way back, so that one
// process can open many scenes.
#pragma once

#include <cstdint>

struct BenchScene {
    std::int32_t cells;  // cells a side
    bool colorIndex;     // "-ci"
    std::int32_t frames; // "-frames"
};

// Starts the program as its entry does, up to the event loop, with output discarded. The
// display is closed and the previous mesh released first.
void openBenchScene(const BenchScene& scene);
void closeBenchScene();

// What each program does for its own display: the power-on state of what outlives a context,
// and the release of everything one opening allocated.
void resetBenchDisplay();
void releaseBenchDisplay();

// The frame-cost benchmarks, registered alike in the program and in its baseline: RGB and
// colour-index at grids of 10, 40, 160 and 640 cells a side.
#define RIPPLEX_FRAME_COST_BENCHMARKS(function)                                                    \
    BENCHMARK_CAPTURE(function, rgb, false)                                                        \
        ->Arg(10)                                                                                  \
        ->Arg(40)                                                                                  \
        ->Arg(160)                                                                                 \
        ->Arg(640)                                                                                 \
        ->UseRealTime()                                                                            \
        ->MeasureProcessCPUTime()                                                                  \
        ->MinWarmUpTime(0.3)                                                                       \
        ->Unit(benchmark::kMicrosecond);                                                           \
    BENCHMARK_CAPTURE(function, ci, true)                                                          \
        ->Arg(10)                                                                                  \
        ->Arg(40)                                                                                  \
        ->Arg(160)                                                                                 \
        ->Arg(640)                                                                                 \
        ->UseRealTime()                                                                            \
        ->MeasureProcessCPUTime()                                                                  \
        ->MinWarmUpTime(0.3)                                                                       \
        ->Unit(benchmark::kMicrosecond)
