// The rendering library's rasteriser threads for the emulated 320x200 screen.
#pragma once

namespace process {

// Grids from this many cells a frame (about 280 a side) no longer draw in the pace on the
// drawing thread alone: their vertex work outgrows one core.
constexpr long long RENDER_THREADS_FROM_CELLS = 280LL * 280LL;
// The count that held 30 passes a second at 320 to 480 cells a side (bench/RESULTS.md).
constexpr int RENDER_THREADS_LARGE = 4;

// The thread count llvmpipe gets when the user names none, by the work of a frame: 0 below
// RENDER_THREADS_FROM_CELLS (rasterising on the thread that draws: a 320x200 frame is too
// small to share out, and threads only add wake-ups and CPU time), RENDER_THREADS_LARGE from
// there, at most one fewer than the processors the process may run on.
int chooseRenderThreads(long long cellsPerFrame, long processors);

// Puts chooseRenderThreads() into LP_NUM_THREADS unless the environment already holds one,
// which always wins; a count the host's limits have no room for falls back to 0. Must run
// before the first OSMesa context: llvmpipe reads it once.
void setRenderThreads(long long cellsPerFrame);

} // namespace process
