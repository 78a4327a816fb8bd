// The benchmark program's display is the real toolkit and driver.
#include "bench/bench_scene.h"

#include "pc/pc.h"
#include "process/memory_limits.h"
#include "process/render_threads.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"

#include <cstring>

void resetBenchDisplay() {
    vgaColorDepth = VGA_DEPTH_RGB;
    vgaNextPaletteIndex = VGA_FIRST_FREE_INDEX;
    std::memcpy(vgaLastColor, VGA_NO_LAST_COLOR, sizeof vgaLastColor);
}

void releaseBenchDisplay() {
    vgaDestroyContext(vgaCurrentContext());
    if (BackBuffer != pcFrameMemory()) {
        pcFree(BackBuffer);
        BackBuffer = pcFrameMemory();
    }
}

namespace {

// The rasteriser threads and heap settings the program itself would start with, for its default
// grid (one process measures every grid, and llvmpipe reads its thread count once).
const bool renderThreadsSet = [] {
    process::setRenderThreads(10LL * 10LL);
    process::fitRenderingToLimits();
    return true;
}();

} // namespace
