// Key commands: results, switches, handler slots and the rendering calls they make.
#include "tests/wave/scene_fixture.h"
#include "toolkit/wk_state.h"

#include <cstring>

namespace {

using KeyCommands = SceneTest;

// Key codes go straight to onKey on a scene opened by the fixture, and the tests then compare the
// program's own settings with what OpenGL reports, since a command has to change both together.
// The toolkit's handler slots are read as well, because pausing works by moving drawFrame from one
// slot to another. Every test opens its scene first, as the OpenGL queries need a current context.
bool enabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

// The keys include capitals of real commands, such as 'C' and 'D', so matching has to be
// case-sensitive. A result of 0 means the key was not a command.
TEST_F(KeyCommands, OtherKeysAreNotCommandsAndChangeNothing) {
    openScene();
    const WaveSettings before = waveSettings;
    const auto view = matrix(GL_MODELVIEW_MATRIX);
    const std::int32_t keys[] = {'A', 'C',          'D',         'L',         'N',       'S',
                                 'b', 'q',          'x',         '0',         '9',       0,
                                 13,  WK_KEY_RIGHT, WK_KEY_DOWN, WK_KEY_LEFT, WK_KEY_UP, 255};
    for (const std::int32_t key : keys) {
        EXPECT_EQ(onKey(key, 0), 0) << "key " << key;
    }
    // Comparing the whole structure also covers fields that have no check of their own here.
    EXPECT_EQ(std::memcmp(&before, &waveSettings, sizeof before), 0);
    EXPECT_TRUE(enabled(GL_DEPTH_TEST) && enabled(GL_LIGHTING) && enabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), view);
    // openScene registered drawFrame as the idle handler, so an untouched scene still has it there
    // and nothing in the display slot.
    EXPECT_EQ(wkState.idleHandler, &drawFrame);
    EXPECT_EQ(wkState.displayHandler, nullptr);
}

// Each switch key, pressed twice: the first press turns its state over, the second brings
// the start state back. The modifiers never matter.
TEST_F(KeyCommands, SwitchKeysFlipTheirStateAndTheRenderingCapabilities) {
    // One snapshot of everything a switch might touch. Comparing it whole catches a key that flips
    // its own field but also alters another capability.
    struct Observed {
        std::int16_t field;
        bool depth, lighting, light0, colourMaterial;
        GLint shadeModel;
        std::uint16_t clearBits;
        bool operator==(const Observed&) const = default;
    };
    // The setting is passed in because it differs from case to case; the rest is read from OpenGL
    // and the clear mask at the time of the call.
    auto observe = [](std::int16_t field) {
        GLint shade = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        return Observed{field,
                        enabled(GL_DEPTH_TEST),
                        enabled(GL_LIGHTING),
                        enabled(GL_LIGHT0),
                        enabled(GL_COLOR_MATERIAL),
                        shade,
                        waveSettings.clearBits};
    };
    // The mask at the start. Key 'd' also takes the depth bit out of it, so with depth testing off
    // only the colour buffer is cleared, and the second press must put the bit back.
    const std::uint16_t both = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    const struct {
        const char* name;
        bool rgb;
        std::int32_t key;
        // A pointer to member lets one loop read a different setting for each key.
        std::int16_t WaveSettings::*field;
        Observed start, afterOne;
    } cases[] = {
        {"d",
         true,
         'd',
         &WaveSettings::depthTestOn,
         {1, true, true, true, true, GL_FLAT, both},
         {0, false, true, true, true, GL_FLAT, GL_COLOR_BUFFER_BIT}},
        {"l rgb",
         true,
         'l',
         &WaveSettings::lightingOn,
         {1, true, true, true, true, GL_FLAT, both},
         {0, true, false, false, false, GL_FLAT, both}},
        {"l ci",
         false,
         'l',
         &WaveSettings::lightingOn,
         {1, true, true, true, false, GL_FLAT, both},
         {0, true, false, false, false, GL_FLAT, both}},
        {"s",
         true,
         's',
         &WaveSettings::smoothShading,
         {0, true, true, true, true, GL_FLAT, both},
         {1, true, true, true, true, GL_SMOOTH, both}},
        {"a",
         true,
         'a',
         &WaveSettings::autoRotate,
         {0, true, true, true, true, GL_FLAT, both},
         {1, true, true, true, true, GL_FLAT, both}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, so no switch carries over. Colour index mode starts with
        // colour material off, and there 'l' must not turn it on when lighting comes back.
        openScene(c.rgb ? std::vector<std::string>{} : std::vector<std::string>{"-ci"});
        EXPECT_EQ(observe(waveSettings.*c.field), c.start);
        EXPECT_EQ(onKey(c.key, 0), 1);
        EXPECT_EQ(observe(waveSettings.*c.field), c.afterOne);
        // The second press passes 7 instead of 0 as the modifiers, to show that the argument makes
        // no difference.
        EXPECT_EQ(onKey(c.key, 7), 1);
        EXPECT_EQ(observe(waveSettings.*c.field), c.start);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The key 'n' returns 1 in both states, as it is a known command, but it sets stepRequested only
// while paused.
TEST_F(KeyCommands, SpaceMovesTheFrameRoutineBetweenIdleAndDisplayAndNStepsOnlyWhilePaused) {
    openScene();
    EXPECT_EQ(onKey('n', 0), 1);
    EXPECT_EQ(waveSettings.stepRequested, 0) << "n while running";

    EXPECT_EQ(onKey(WK_KEY_SPACE, 0), 1);
    EXPECT_EQ(waveSettings.paused, 1);
    // Both slots are checked, because drawFrame left in the idle slot would keep the animation
    // running during a pause.
    EXPECT_EQ(wkState.idleHandler, nullptr);
    EXPECT_EQ(wkState.displayHandler, &drawFrame);
    EXPECT_EQ(onKey('n', 0), 1);
    EXPECT_EQ(waveSettings.stepRequested, 1);

    EXPECT_EQ(onKey(WK_KEY_SPACE, 0), 1);
    EXPECT_EQ(waveSettings.paused, 0);
    EXPECT_EQ(wkState.idleHandler, &drawFrame);
    EXPECT_EQ(wkState.displayHandler, nullptr);
}

// Stage 1 bands by model height, stage 2 by eye depth, stage 3 is off again, and the fourth
// press specifies the band texture anew.
TEST_F(KeyCommands, TextureKeyCyclesObjectLinearEyeLinearAndOff) {
    openScene();
    // Kept to show after each press that setting the eye plane under the identity leaves the
    // model's view as it was.
    const auto view = matrix(GL_MODELVIEW_MATRIX);
    struct Stage {
        std::int32_t stage;
        bool texturing;
        GLint mode;
    };
    // Turning texturing off only disables it, so the third row still reports the eye-linear mode
    // of the press before.
    const Stage stages[] = {
        {1, true, GL_OBJECT_LINEAR},
        {2, true, GL_EYE_LINEAR},
        {0, false, GL_EYE_LINEAR},
        {1, true, GL_OBJECT_LINEAR},
    };
    for (int press = 0; press < 4; press++) {
        SCOPED_TRACE(press + 1);
        if (press == 3) {
            // A stand-in image, to see that the stage specifies the band texture again.
            const GLubyte grey = 9;
            // Without this 1 x 1 image, the texture left from the first press would pass the size
            // check on the fourth even if nothing had been specified again.
            glTexImage2D(GL_TEXTURE_2D, 0, 1, 1, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, &grey);
        }
        EXPECT_EQ(onKey('c', 0), 1);
        const Stage& s = stages[press];
        EXPECT_EQ(waveSettings.textureStage, s.stage);
        EXPECT_EQ(enabled(GL_TEXTURE_2D), s.texturing);
        EXPECT_EQ(enabled(GL_TEXTURE_GEN_S), s.texturing);
        EXPECT_EQ(enabled(GL_TEXTURE_GEN_T), s.texturing);
        for (const GLenum coord : {GL_S, GL_T}) {
            GLint mode = 0;
            glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
            EXPECT_EQ(mode, s.mode);
            GLfloat plane[4];
            // OpenGL keeps separate object and eye planes for each coordinate, so the one that
            // belongs to the current mode has to be asked for.
            glGetTexGenfv(coord, s.mode == GL_EYE_LINEAR ? GL_EYE_PLANE : GL_OBJECT_PLANE, plane);
            // The eye plane was given under the identity, not the model's view.
            EXPECT_FLOAT_EQ(plane[0], 0.0f);
            EXPECT_FLOAT_EQ(plane[1], 0.0f);
            // Both coordinates come out as 20 times z, so a height of 0.1 gives 2, two full
            // repeats of the bands.
            EXPECT_FLOAT_EQ(plane[2], 20.0f);
            EXPECT_FLOAT_EQ(plane[3], 0.0f);
        }
        EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), view);
        GLint matrixMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        EXPECT_EQ(matrixMode, GL_MODELVIEW);
        if (s.stage == 1) {
            GLint width = 0, height = 0, format = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
            EXPECT_EQ(width, 4);
            EXPECT_EQ(height, 4);
            EXPECT_EQ(format, 3);
            GLubyte texels[16];
            // Rows of four one-byte texels need no padding under the default pack alignment of 4,
            // so sixteen bytes hold the image and k / 4 is the row.
            glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels);
            // Three bright rows and a dark one at the top.
            for (int k = 0; k < 16; k++) {
                EXPECT_EQ(texels[k], k < 12 ? 255 : 127) << "texel " << k;
            }
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

} // namespace
