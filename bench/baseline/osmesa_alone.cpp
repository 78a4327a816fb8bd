// A whole process that renders the program's frames with OSMesa alone, for the cold start-up
// and the CPU a second while paced: the program's set-up (command line, scene, mesh, first
// reshape), then PASSES passes of drawFrame and glFinish, FPS of them a second (0: unpaced).
//   ripplex_osmesa_alone CELLS FRAMES PASSES FPS bytes|floats [ci]
#include "bench/baseline/baseline_display.h"
#include "bench/bench_scene.h"

#include "wave/wave.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void addNanoseconds(timespec& t, long long nanoseconds) {
    nanoseconds += t.tv_nsec;
    t.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000);
    t.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s CELLS FRAMES PASSES FPS bytes|floats [ci]\n", argv[0]);
        return 2;
    }
    const int cells = std::atoi(argv[1]);
    const int frames = std::atoi(argv[2]);
    const long passes = std::atol(argv[3]);
    const long fps = std::atol(argv[4]);
    baselineStore =
        std::strcmp(argv[5], "floats") == 0 ? BaselineStore::floats : BaselineStore::bytes;
    const bool colorIndex = argc > 6 && std::strcmp(argv[6], "ci") == 0;
    openBenchScene({cells, colorIndex, frames});
    timespec slot{};
    clock_gettime(CLOCK_MONOTONIC, &slot);
    for (long pass = 0; pass < passes; ++pass) {
        if (fps > 0) {
            addNanoseconds(slot, 1'000'000'000LL / fps);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &slot, nullptr);
        }
        drawFrame();
        glFinish();
    }
    // The context goes before OSMesa's own exit handler runs.
    closeBenchScene();
    std::fflush(nullptr);
    std::_Exit(0);
}
