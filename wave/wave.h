// The wave animation program: settings, mesh, scene, frame drawing and key commands.
#pragma once

#include <cstdint>

struct WaveSettings {
    std::int16_t useRgb;
    std::int16_t useDoubleBuffer;
    std::int16_t useDirect;
    std::uint16_t clearBits;
    std::int16_t smoothShading;
    std::int16_t lightingOn;
    std::int16_t depthTestOn;
    std::int16_t paused;
    std::int16_t autoRotate;
    std::int32_t textureStage;
    std::int32_t currentFrame;
    std::int32_t stepRequested;
};

struct MeshVertex {
    float position[3];
    float normal[3];
};

struct MeshFacet {
    float color[3];
    float normal[3];
};

struct WaveMesh {
    float waveHeight;
    std::int32_t requestedCellsX;
    std::int32_t requestedCellsY;
    std::int32_t requestedFrames;
    std::int32_t cellsX;
    std::int32_t cellsY;
    std::int32_t facetsPerFrame;
    std::int32_t verticesPerFrame;
    std::int32_t frameCount;
    MeshVertex* vertices;
    MeshFacet* facets;
    std::int32_t checkerSize;
};

struct IndexRamp {
    std::int32_t low;
    std::int32_t mid;
    std::int32_t high;
};

extern WaveSettings waveSettings;
extern WaveMesh waveMesh;
extern IndexRamp greenRamp;
extern IndexRamp redRamp;

// The globals above at their power-on values, the command line's defaults among them; the mesh's
// arrays are dropped, not freed. For tests and benchmarks that share one process.
void resetWave();

// Command line: sets what the arguments name, over the values already there.
std::int16_t readCommandLine(int argc, char** argv);
// The toolkit display mode (wkDisplayMode bits) that the settings ask for.
std::uint16_t computeDisplayMode();
// Mesh.
void buildWaveMesh();
// Scene set-up.
void setUpScene(); // all of the below, the mesh, and the viewing transform
void configureProjection();
void configureLighting(); // the light, the light model and the materials
void loadIndexRamps();    // the two colour ramps into the palette (colour-index rendering)
void configureTexturing();
// Frame drawing.
void drawFrame();
void onResize(std::int32_t width, std::int32_t height);
// Key commands.
std::int32_t onKey(std::int32_t key, std::int32_t modifiers);
