// The rendering library's rasteriser threads for the emulated 320x200 screen.
#pragma once

namespace process {

// The thread count llvmpipe gets when the user names none: 0, rasterising on the thread that
// draws. A 320x200 frame is too small to share out; threads only add wake-ups and CPU time.
int chooseRenderThreads();

// Puts chooseRenderThreads() into LP_NUM_THREADS unless the environment already holds one,
// which always wins. Must run before the first OSMesa context: llvmpipe reads it once.
void setRenderThreads();

} // namespace process
