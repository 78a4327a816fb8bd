// The benchmark program's display is the real toolkit and driver.
#include "bench_scene.h"

#include "pc.h"
#include "render_threads.h"
#include "vga.h"
#include "vga_state.h"

void resetBenchDisplay() {
    vgaColorDepth = 32768;
    vgaNextPaletteIndex = 1;
    vgaLastColor[0] = 1;
    vgaLastColor[1] = 255;
    vgaLastColor[2] = 99;
}

void releaseBenchDisplay() {
    vgaDestroyContext(vgaCurrentContext());
    if (BackBuffer != pcFrameMemory()) {
        pcFree(BackBuffer);
        BackBuffer = pcFrameMemory();
    }
}

namespace {

// The rasteriser threads the program itself would start with.
const bool renderThreadsSet = [] {
    pc::setRenderThreads();
    return true;
}();

} // namespace
