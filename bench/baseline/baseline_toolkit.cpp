// A bare toolkit for the baseline program: the wave program's display is an OSMesa context of
// the binding's visual drawing into a 320 x 200 float RGBA store of its own, with no driver
// behind it. Palette entries go to the emulated DAC as the real toolkit sends them.
#include "bench_scene.h"

#include "pc.h"
#include "wk.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct BaselineDisplay {
    OSMesaContext context = nullptr;
    std::vector<float> store = std::vector<float>(320 * 200 * 4);
    wkDisplayMode mode = WK_MODE_INDEX;
    WkSizeHandler reshape = nullptr;
    WkVoidHandler idle = nullptr;
    WkVoidHandler display = nullptr;
    WkKeyHandler keyDown = nullptr;
};

BaselineDisplay baseline;

// Fragment colours clamped to 0..1, as the binding renders them into its float store.
bool clampFragments() {
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_TRUE);
    return true;
}

} // namespace

void resetBenchDisplay() {}

void releaseBenchDisplay() {
    wkCloseWindow();
}

void wkSetWindowRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void wkSetDisplayMode(wkDisplayMode mode) {
    baseline.mode = mode;
}
wkDisplayMode wkGetDisplayMode() {
    return baseline.mode;
}

std::int16_t wkOpenWindow(const char*) {
    baseline.context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 8, 16, nullptr);
    return baseline.context != nullptr &&
           OSMesaMakeCurrent(baseline.context, baseline.store.data(), GL_FLOAT, 320, 200) &&
           clampFragments();
}

void wkCloseWindow() {
    if (baseline.context != nullptr) {
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        OSMesaDestroyContext(baseline.context);
        baseline.context = nullptr;
    }
}

void wkPresent() {}
void wkQuit() {
    pcExit(1);
}

void wkRegisterExposeHandler(WkSizeHandler) {}
void wkRegisterReshapeHandler(WkSizeHandler handler) {
    baseline.reshape = handler;
}
void wkRegisterDisplayHandler(WkVoidHandler handler) {
    baseline.display = handler;
}
void wkRegisterKeyDownHandler(WkKeyHandler handler) {
    baseline.keyDown = handler;
}
void wkRegisterIdleHandler(WkVoidHandler handler) {
    baseline.idle = handler;
}
void wkClearHandlers() {
    baseline.reshape = nullptr;
    baseline.display = nullptr;
    baseline.keyDown = nullptr;
    baseline.idle = nullptr;
}

// The benchmarks call the handlers themselves; the program's own loop is not part of the
// baseline.
void wkRunEventLoop() {
    std::fprintf(stderr, "baseline: the event loop is not part of the baseline\n");
    std::exit(2);
}

void wkSetPaletteEntry(std::int32_t index, std::int32_t red, std::int32_t green,
                       std::int32_t blue) {
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, static_cast<std::uint8_t>(index));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(red));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(green));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(blue));
}
void wkSetOneColor(std::int32_t index, float r, float g, float b) {
    wkSetPaletteEntry(index, static_cast<std::int32_t>(r * 63.0),
                      static_cast<std::int32_t>(g * 63.0), static_cast<std::int32_t>(b * 63.0));
}
void wkSetGreyRamp() {}
void wkSetGreyBlocks(std::uint32_t, std::uint32_t) {}
std::int32_t wkColorMapSize() {
    return 256;
}
