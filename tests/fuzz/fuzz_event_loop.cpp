// The toolkit's event loop fed arbitrary key bytes, with the wave program's own key handler and
// drawing routine on a small grid. Every byte of the input is typed ahead, then two Escs, so each
// run ends (a trailing zero byte takes the first as its scan code). The program's Esc would end the
// process through wkQuit, so the key handler here passes every key but Esc on to onKey. Checked:
// the key codes delivered are the translation of the bytes, onKey answers 1 exactly for its
// commands, drawFrame sits in exactly one handler slot as the pause switch says, and OpenGL records
// no error.
#include "pc/machine.h"
#include "pc/pc.h"
#include "toolkit/wk.h"
#include "toolkit/wk_state.h"
#include "wave/wave.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::int32_t> delivered;
GLfloat startModelview[16];

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_event_loop: %s\n", what);
    std::abort();
}

bool isCommand(std::int32_t key) {
    return key == WK_KEY_SPACE || key == 'a' || key == 'c' || key == 'd' || key == 'l' ||
           key == 'n' || key == 's';
}

std::int32_t keyHandler(std::int32_t key, std::int32_t modifiers) {
    if (modifiers != 0) {
        fail("modifiers other than 0");
    }
    delivered.push_back(key);
    if (key == WK_KEY_ESCAPE) {
        return 1;
    }
    const std::int32_t result = onKey(key, modifiers);
    if (result != (isCommand(key) ? 1 : 0)) {
        fail("onKey's answer does not match its command table");
    }
    return result;
}

// The codes the loop should deliver for bytes typed ahead all at once, up to the first Esc.
std::vector<std::int32_t> translate(const std::uint8_t* data, std::size_t size) {
    std::vector<std::int32_t> codes;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (byte == 0) {
            std::int32_t code = 0;
            if (i + 1 < size) {
                const std::uint8_t scan = data[++i];
                code = scan == 72   ? WK_KEY_UP
                       : scan == 75 ? WK_KEY_LEFT
                       : scan == 77 ? WK_KEY_RIGHT
                       : scan == 80 ? WK_KEY_DOWN
                                    : 0;
            }
            codes.push_back(code);
            continue;
        }
        const bool kept = byte == 27 || byte == 32 || (byte >= '0' && byte <= '9') ||
                          (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        codes.push_back(kept ? byte : 0);
        if (byte == 27) {
            break;
        }
    }
    return codes;
}

// Back to the switches, handlers and transform of a fresh start, through the program's own
// keys where OpenGL state goes with a switch.
void restoreStart() {
    while (waveSettings.textureStage != 0) {
        onKey('c', 0);
    }
    if (!waveSettings.depthTestOn) {
        onKey('d', 0);
    }
    if (!waveSettings.lightingOn) {
        onKey('l', 0);
    }
    if (waveSettings.smoothShading) {
        onKey('s', 0);
    }
    if (waveSettings.paused) {
        onKey(' ', 0);
    }
    waveSettings.autoRotate = 0;
    waveSettings.currentFrame = 0;
    waveSettings.stepRequested = 0;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(startModelview);
    wkRegisterReshapeHandler(onResize);
    wkRegisterKeyDownHandler(keyHandler);
    wkRegisterIdleHandler(drawFrame);
    wkRegisterDisplayHandler(nullptr);
    while (pcKeyWaiting()) {
        pcReadKey();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pc::setOutputSink([](std::string_view) {});
    char program[] = "ripplex";
    char grid[] = "-grid";
    char three[] = "3";
    char frames[] = "-frames";
    char* argv[] = {program, grid, three, three, frames, three, nullptr};
    if (!readCommandLine(6, argv)) {
        fail("command line refused");
    }
    wkSetWindowRect(0, 0, PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
    wkSetDisplayMode(computeDisplayMode());
    if (!wkOpenWindow("Ripplex")) {
        fail("display did not open");
    }
    // Closed at the fuzzer's exit, as a test closes its display, so that the leak check at exit
    // finds the driver's context released rather than left behind by the binding's own release.
    std::atexit([] { wkCloseWindow(); });
    setUpScene();
    glGetFloatv(GL_MODELVIEW_MATRIX, startModelview);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    restoreStart();
    delivered.clear();
    std::vector<std::uint8_t> typed(data, data + size);
    typed.push_back(27);
    typed.push_back(27);
    // As type-ahead from a key script, which the keyboard buffer's limit does not cut short.
    pc::KeyScript script;
    for (std::uint8_t byte : typed) {
        script.push_back({false, byte});
    }
    pc::setKeyScript(std::move(script));
    wkRunEventLoop();

    if (delivered != translate(typed.data(), typed.size())) {
        fail("delivered key codes differ from the translation of the bytes");
    }
    const bool inIdle = wkState.idleHandler == drawFrame;
    const bool inDisplay = wkState.displayHandler == drawFrame;
    if (inIdle == inDisplay || inDisplay != (waveSettings.paused != 0)) {
        fail("drawFrame is not in exactly the slot the pause switch gives");
    }
    if (waveSettings.currentFrame < 0 || waveSettings.currentFrame >= waveMesh.frameCount) {
        fail("current frame out of range");
    }
    if (glGetError() != GL_NO_ERROR) {
        fail("OpenGL recorded an error");
    }
    return 0;
}
