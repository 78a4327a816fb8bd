// The wave program's globals and its entry: command line, display, scene, handlers, event loop.
#include "pc/pc.h"
#include "toolkit/wk.h"
#include "wave/wave.h"

#include <GL/gl.h>

namespace {

// The program's power-on values, the command line's defaults among them.
constexpr WaveSettings SETTINGS_AT_START = {
    .useRgb = 1,
    .useDoubleBuffer = 0,
    .useDirect = 1,
    .clearBits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
    .smoothShading = 0,
    .lightingOn = 1,
    .depthTestOn = 1,
    .paused = 0,
    .autoRotate = 0,
    .textureStage = 0,
    .currentFrame = 0,
    .stepRequested = 0,
};

// The mesh asked for by default; no mesh is built yet, so every count is 0 and no array held.
constexpr WaveMesh meshAtStart() {
    WaveMesh mesh{};
    mesh.waveHeight = 0.2f;
    mesh.requestedCellsX = 10;
    mesh.requestedCellsY = 10;
    mesh.requestedFrames = 10;
    mesh.checkerSize = 2;
    return mesh;
}
constexpr WaveMesh MESH_AT_START = meshAtStart();

constexpr IndexRamp RAMP_AT_START = {0, 0, 0};

} // namespace

WaveSettings waveSettings = SETTINGS_AT_START;
WaveMesh waveMesh = MESH_AT_START;
IndexRamp greenRamp = RAMP_AT_START;
IndexRamp redRamp = RAMP_AT_START;

void resetWave() {
    waveSettings = SETTINGS_AT_START;
    waveMesh = MESH_AT_START;
    greenRamp = RAMP_AT_START;
    redRamp = RAMP_AT_START;
}

// Every way out goes through wkQuit, with status 1; the event loop returns only if a key
// handler lets Esc through, which this program's does not.
int programMain(int argc, char** argv) {
    if (!readCommandLine(argc, argv)) {
        wkQuit();
    }
    wkSetWindowRect(0, 0, PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
    wkSetDisplayMode(computeDisplayMode());
    if (!wkOpenWindow("Ripplex")) {
        wkQuit();
    }
    setUpScene();
    wkRegisterExposeHandler(onResize);
    wkRegisterReshapeHandler(onResize);
    wkRegisterKeyDownHandler(onKey);
    wkRegisterIdleHandler(drawFrame);
    wkRunEventLoop();
    wkQuit();
}
