// The baseline program's display opening: an OSMesa context of the binding's visual drawing
// into a 320 x 200 RGBA store of its own (bytes or floats), with no driver behind it. The rest
// of the toolkit (state, handlers, event loop, palette) is the real one. The heap has the
// program's own settings (process::fitRenderingToLimits), so that OSMesa alone is measured as
// the program runs it.
#include "bench/baseline/baseline_display.h"
#include "bench/bench_scene.h"

#include "pc/pc.h"
#include "process/memory_limits.h"
#include "toolkit/wk.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <vector>

namespace {

struct BaselineDisplay {
    OSMesaContext context = nullptr;
    std::vector<float> store = std::vector<float>(320 * 200 * 4); // room for either format
};

BaselineDisplay baseline;

const bool heapSet = [] {
    process::fitRenderingToLimits();
    return true;
}();

// Fragment colours clamped to 0..1, as the binding renders them into its float store.
bool clampFragments() {
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_TRUE);
    return true;
}

} // namespace

BaselineStore baselineStore = BaselineStore::bytes;

void resetBenchDisplay() {}

void releaseBenchDisplay() {
    wkCloseWindow();
}

std::int16_t wkOpenWindow(const char*) {
    baseline.context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 8, 16, nullptr);
    if (baseline.context == nullptr) {
        return 0;
    }
    if (baselineStore == BaselineStore::bytes) {
        return OSMesaMakeCurrent(baseline.context, baseline.store.data(), GL_UNSIGNED_BYTE, 320,
                                 200);
    }
    return OSMesaMakeCurrent(baseline.context, baseline.store.data(), GL_FLOAT, 320, 200) &&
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
