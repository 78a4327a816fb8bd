/*
 * Runs the wave program's start-up inside the benchmark process and undoes it again. Opening first
 * closes any earlier scene, then resets machine, display and wave state, and passes a made-up
 * command line through the program's own parser before the window, scene and first reshape. The
 * sceneOpen flag makes closing harmless when nothing is open. A refused command line or display
 * ends the process with status 2.
 */
#include "bench/bench_scene.h"

#include "pc/machine.h"
#include "pc/pc.h"
#include "toolkit/wk.h"
#include "wave/wave.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool sceneOpen = false;

} // namespace

void closeBenchScene() {
    if (!sceneOpen) {
        return;
    }
    releaseBenchDisplay();
    pcFree(waveMesh.vertices);
    pcFree(waveMesh.facets);
    waveMesh.vertices = nullptr;
    waveMesh.facets = nullptr;
    sceneOpen = false;
}

void openBenchScene(const BenchScene& scene) {
    closeBenchScene();
    pc::resetMachine();
    pc::setOutputSink([](std::string_view) {});
    resetBenchDisplay();
    resetWave();

    const std::string cells = std::to_string(scene.cells);
    const std::string frames = std::to_string(scene.frames);
    std::vector<std::string> args = {"ripplex", "-grid", cells, cells, "-frames", frames};
    if (scene.colorIndex) {
        args.push_back("-ci");
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // The pointers lead into args, which must not change from here on. The closing null is not
    // counted in argc.
    argv.push_back(nullptr);
    if (!readCommandLine(static_cast<int>(args.size()), argv.data())) {
        std::fprintf(stderr, "bench: command line refused\n");
        std::exit(2);
    }
    wkSetWindowRect(0, 0, PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
    wkSetDisplayMode(computeDisplayMode());
    if (!wkOpenWindow("Ripplex")) {
        std::fprintf(stderr, "bench: the display did not open\n");
        std::exit(2);
    }
    setUpScene();
    onResize(PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
    sceneOpen = true;
}
