// The baseline program's display opening: an OSMesa context of the binding's visual drawing
// into a 320 x 200 float RGBA store of its own, with no driver behind it. The rest of the
// toolkit (state, handlers, event loop, palette) is the real one.
#include "bench_scene.h"

#include "pc.h"
#include "wk.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <vector>

namespace {

struct BaselineDisplay {
    OSMesaContext context = nullptr;
    std::vector<float> store = std::vector<float>(320 * 200 * 4);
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
