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
