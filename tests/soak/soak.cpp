// Soak: the wave program as its entry starts it, then its own key handler and drawing routine
// through the toolkit's event loop for a number of passes, headless and unpaced, while a key
// script that cycles every command (texture stages, lighting, shading, depth, pause and step,
// rotation) is typed over and over. Observed at every pass, from the machine's display hook
// that each key-waiting test calls: OpenGL errors, the process's resident memory (VmRSS), and
// through the driver's state the palette counter and the ColorCache.
//   ripplex_soak rgb|rgb-full|ci PASSES [ripplex options]
// The scene's lit colours come to about a hundred reduced colours, so in RGB the palette never
// fills by itself. rgb-full first gives 200 entries to colours of red level 0, which the scene
// never draws and the full-palette search never takes as neighbours; the scene's own colours
// then fill the palette and go on through the neighbour search and the random fallback.
// Prints one line of figures; the status is 0 when no OpenGL error occurred, the resident memory
// at the end is within 4 MiB of its mark after the first two cycles of the script, colour-index
// rendering left the allocator alone, and with rgb-full the palette filled and colours were still
// assigned after that.
#include "host/display/display.h"
#include "host/host_events.h"
#include "host/key_script/key_script.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/resident_memory.h"
#include "toolkit/wk.h"
#include "toolkit/wk_state.h"
#include "vgadriver/private/vga_alloc.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"
#include "wave/wave.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One cycle: smooth shading first and for long (in RGB it fills the palette), then each command
// in turn, with passes between them.
// Each cycle ends where it began: every switch flips an even number of times, "c" runs the
// three stages, the model turns 1,008 frames (whole turns of 5 degrees) and the frames advance
// 6,830 times (whole wave periods of 10), so every cycle draws the same states, turns and frames.
constexpr const char* CYCLE = "s +3000 c +200 c +200 c +200 d +200 d +200 l +200 l +200 "
                              "space +200 n +20 n +20 space +200 a +1007 a +200 s +1009";
// The first two cycles of the script are start-up: OSMesa compiles the variants of every state
// the commands reach and its buffers grow to what the frames need. After them, resident memory
// still steps up now and then as the heaps of llvmpipe's threads reach high-water marks that
// depend on thread timing (seen up to 2.5 MiB, once, then flat), so the end of the run is
// compared with the mark after the two cycles with this allowance: more is growth (a leak of
// four bytes a pass shows over a million passes). The highest value is reported too.
constexpr long GROWTH_TOLERANCE_KIB = 4096;

std::uint32_t assignedColours() {
    std::uint32_t count = 0;
    for (std::uint8_t cell : ColorCache) {
        count += cell != 0;
    }
    return count;
}

struct Soak {
    long passes = 0;
    long target = 0;
    pc::KeyScript cycle;
    std::size_t step = 0;
    std::uint32_t waitsLeft = 0;
    long cycleLength = 0; // passes in one cycle of the script
    long glErrors = 0;
    GLenum firstError = GL_NO_ERROR;
    long firstErrorPass = -1;
    long rssStart = -1;   // after the scene was set up
    long rssSettled = -1; // after the first two cycles
    long rssEnd = -1;
    long rssMax = -1;
    long fullAtPass = -1;            // the pass at which the palette was full
    std::uint32_t coloursAtFull = 0; // ColorCache cells assigned then
    bool escapeTyped = false;
};

Soak soak;

// Types the script's next key, or lets a pause go by.
void typeFromScript() {
    if (soak.waitsLeft > 0) {
        --soak.waitsLeft;
        return;
    }
    const pc::KeyStep& next = soak.cycle[soak.step];
    soak.step = (soak.step + 1) % soak.cycle.size();
    if (next.isWait) {
        soak.waitsLeft = next.value > 0 ? next.value - 1 : 0;
        return;
    }
    pc::typeKey(static_cast<std::uint8_t>(next.value));
}

class Monitor : public host::Display {
  public:
    // Called at every key-waiting test, once in each pass of the loop.
    void poll() override {
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            if (soak.glErrors == 0) {
                soak.firstError = error;
                soak.firstErrorPass = soak.passes;
            }
            ++soak.glErrors;
        }
        if (soak.fullAtPass < 0 && vgaNextPaletteIndex == 256) {
            soak.fullAtPass = soak.passes;
            soak.coloursAtFull = assignedColours();
        }
        if (soak.passes % 1000 == 0 || soak.passes == 2 * soak.cycleLength) {
            const long rss = residentKib();
            if (soak.passes == 2 * soak.cycleLength) {
                soak.rssSettled = rss;
            }
            if (soak.rssSettled >= 0) {
                soak.rssMax = std::max(soak.rssMax, rss); // the highest after start-up
            }
            // Ten samples over the run, to tell a step from a steady growth.
            if (soak.target >= 10 && soak.passes % (soak.target / 10) == 0) {
                std::fprintf(stderr, "pass %ld: %ld KiB resident\n", soak.passes, rss);
            }
        }
        if (soak.passes >= soak.target) {
            if (!soak.escapeTyped) {
                pc::typeKey(27);
                soak.escapeTyped = true;
            }
            return;
        }
        ++soak.passes;
        typeFromScript();
    }
};

// Every key goes to the program's handler but Esc, which would end the process through wkQuit:
// the loop itself returns after the pass in which it reads Esc.
std::int32_t keyHandler(std::int32_t key, std::int32_t modifiers) {
    return key == WK_KEY_ESCAPE ? 1 : onKey(key, modifiers);
}

const char* errorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "another error";
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[1] : "";
    const bool known = mode == "rgb" || mode == "rgb-full" || mode == "ci";
    const long passes = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (!known || passes < 1 || passes > 1000000000) {
        std::fprintf(stderr,
                     "usage: ripplex_soak rgb|rgb-full|ci PASSES (1 to 10^9) [ripplex options]\n");
        return 2;
    }
    host::attachHost();
    const bool rgb = mode != "ci";
    const bool fillFirst = mode == "rgb-full";
    std::string bad;
    std::optional<pc::KeyScript> cycle = host::parseKeyScript(CYCLE, bad);
    if (!cycle) {
        std::fprintf(stderr, "ripplex_soak: bad key script token %s\n", bad.c_str());
        return 2;
    }
    soak.cycle = std::move(*cycle);
    for (const pc::KeyStep& step : soak.cycle) {
        soak.cycleLength += step.isWait ? step.value : 1;
    }
    // The memory check compares the end with the mark after two cycles: a shorter run could not
    // fail it, so it is refused.
    if (passes <= 2 * soak.cycleLength) {
        std::fprintf(stderr,
                     "ripplex_soak: %ld passes do not reach the memory check: give more than %ld\n",
                     passes, 2 * soak.cycleLength);
        return 2;
    }
    soak.target = passes;

    long paletteLines = 0;
    pc::setOutputSink([&paletteLines](std::string_view) { ++paletteLines; });
    // The program's command line: its name, the colour mode, then the options given.
    std::vector<char*> args = {argv[0]};
    char colourIndex[] = "-ci";
    char colourRgb[] = "-rgb";
    args.push_back(rgb ? colourRgb : colourIndex);
    for (int i = 3; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    if (!readCommandLine(static_cast<int>(args.size()) - 1, args.data())) {
        return 2;
    }
    wkSetWindowRect(0, 0, PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
    wkSetDisplayMode(computeDisplayMode());
    if (!wkOpenWindow("Ripplex")) {
        std::fprintf(stderr, "ripplex_soak: the display did not open\n");
        return 1;
    }
    setUpScene();
    if (fillFirst) {
        for (int k = 0; k < 200; ++k) {
            vgaAllocColor(0, (k / 16 + 1) * 4, (k % 16) * 4);
        }
    }
    soak.rssStart = residentKib();
    wkRegisterExposeHandler(onResize);
    wkRegisterReshapeHandler(onResize);
    wkRegisterKeyDownHandler(keyHandler);
    wkRegisterIdleHandler(drawFrame);
    host::setDisplay(std::make_unique<Monitor>());

    const auto start = std::chrono::steady_clock::now();
    wkRunEventLoop();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    soak.rssEnd = residentKib();
    soak.rssMax = std::max(soak.rssMax, soak.rssEnd);
    host::setDisplay(nullptr);

    const std::uint32_t colours = assignedColours();
    const long settled = soak.rssSettled >= 0 ? soak.rssSettled : soak.rssStart;
    std::printf("%s passes=%ld seconds=%.1f passes_per_s=%.0f gl_errors=%ld rss_start_kib=%ld "
                "rss_after_two_cycles_kib=%ld rss_end_kib=%ld rss_max_kib=%ld "
                "palette_next=%u palette_full_at_pass=%ld colours_at_full=%u colours_end=%u\n",
                mode.c_str(), soak.passes, seconds, soak.passes / seconds, soak.glErrors,
                soak.rssStart, soak.rssSettled, soak.rssEnd, soak.rssMax,
                static_cast<unsigned>(vgaNextPaletteIndex), soak.fullAtPass, soak.coloursAtFull,
                colours);
    bool ok = true;
    if (soak.glErrors != 0) {
        std::printf("FAIL: %ld OpenGL errors, the first %s at pass %ld\n", soak.glErrors,
                    errorName(soak.firstError), soak.firstErrorPass);
        ok = false;
    }
    if (soak.rssEnd - settled > GROWTH_TOLERANCE_KIB) {
        std::printf("FAIL: resident memory grew from %ld KiB after two cycles to %ld KiB\n",
                    settled, soak.rssEnd);
        ok = false;
    }
    if (fillFirst && (soak.fullAtPass < 0 || colours <= soak.coloursAtFull)) {
        std::printf("FAIL: the palette did not fill, or no colour was assigned once it had\n");
        ok = false;
    }
    if (!rgb && (vgaNextPaletteIndex != 1 || colours != 0)) {
        std::printf("FAIL: colour-index rendering touched the colour allocator\n");
        ok = false;
    }
    if (!rgb && paletteLines != 255) {
        std::printf("FAIL: %ld palette trace lines instead of 255\n", paletteLines);
        ok = false;
    }
    return ok ? 0 : 1;
}
