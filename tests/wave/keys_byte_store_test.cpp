// The wave program's every key command, in RGB and colour-index rendering, single and double
// buffered: every frame is drawn in the binding's 8-bit store, none ever leaves it, and no float
// store is ever made.
#include "tests/wave/scene_fixture.h"
#include "vgadriver/mesa/mesa_records.h"

#include <string>
#include <vector>

namespace {

using KeysInTheByteStore = SceneTest;

// The frame just drawn lies in the 8-bit store, and the context never left it.
bool drawnInTheByteStore() {
    const MesaContext* ctx = mesaCurrent;
    return ctx != nullptr && ctx->frameBuffer != nullptr && ctx->frameBuffer->bytesBound &&
           !ctx->floatOnly;
}

TEST_F(KeysInTheByteStore, NoKeyCommandMakesAFrameLeaveTheByteStore) {
    for (const char* colours : {"-rgb", "-ci"}) {
        for (const char* buffering : {"-sb", "-db"}) {
            SCOPED_TRACE(std::string(colours) + " " + buffering);
            openScene({colours, buffering});
            int frames = 0;
            int outside = 0;
            const auto press = [&](std::int32_t key) {
                EXPECT_EQ(onKey(key, 0), 1) << "key " << key;
                drawFrame();
                ++frames;
                outside += !drawnInTheByteStore();
            };
            drawFrame(); // the first frame: the store chosen at its clear
            // Every combination of the texture stage (three presses of c go round), lighting,
            // shading and the depth test, each reached by one key press and drawn.
            for (int stage = 0; stage < 3; ++stage) {
                for (int light = 0; light < 2; ++light) {
                    for (int shade = 0; shade < 2; ++shade) {
                        press('d');
                        press('d');
                        press('s');
                    }
                    press('l');
                }
                press('c');
            }
            // Rotation, pause, a step while paused, and on again.
            for (const std::int32_t key : {std::int32_t{'a'}, WK_KEY_SPACE, std::int32_t{'n'},
                                           std::int32_t{'n'}, WK_KEY_SPACE, std::int32_t{'a'}}) {
                press(key);
            }
            EXPECT_EQ(frames, 3 * 2 * 2 * 3 + 3 * 2 + 3 + 6);
            EXPECT_EQ(outside, 0);
            EXPECT_EQ(mesaCurrent->frameBuffer->floats, nullptr) << "a float store was made";
        }
    }
}

} // namespace
