// Key commands: each flips one switch and makes the matching rendering calls at once.
#include "toolkit/wk.h"
#include "wave/wave.h"

#include <GL/gl.h>

namespace {

// 4 x 4 luminance, rows in order of increasing t: the last quarter of each repeat is dark.
const GLubyte bandTexture[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                 255, 255, 255, 255, 127, 127, 127, 127};
// s = t = 20 z: one band every 0.05 units of depth.
const GLfloat bandPlane[4] = {0.0f, 0.0f, 20.0f, 0.0f};

std::int16_t flipped(std::int16_t value) {
    return value == 0 ? 1 : 0;
}

void togglePause() {
    waveSettings.paused = flipped(waveSettings.paused);
    // drawFrame stays in exactly one slot, so it runs once per pass either way.
    if (waveSettings.paused) {
        wkRegisterIdleHandler(nullptr);
        wkRegisterDisplayHandler(drawFrame);
    } else {
        wkRegisterIdleHandler(drawFrame);
        wkRegisterDisplayHandler(nullptr);
    }
}

void toggleDepthTest() {
    waveSettings.depthTestOn = flipped(waveSettings.depthTestOn);
    if (waveSettings.depthTestOn) {
        glEnable(GL_DEPTH_TEST);
        waveSettings.clearBits |= GL_DEPTH_BUFFER_BIT;
    } else {
        glDisable(GL_DEPTH_TEST);
        waveSettings.clearBits &= static_cast<std::uint16_t>(~GL_DEPTH_BUFFER_BIT);
    }
}

void toggleLighting() {
    waveSettings.lightingOn = flipped(waveSettings.lightingOn);
    if (waveSettings.lightingOn) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        if (waveSettings.useRgb) {
            glEnable(GL_COLOR_MATERIAL);
        }
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        if (waveSettings.useRgb) {
            glDisable(GL_COLOR_MATERIAL);
        }
    }
}

void toggleShading() {
    waveSettings.smoothShading = flipped(waveSettings.smoothShading);
    glShadeModel(waveSettings.smoothShading ? GL_SMOOTH : GL_FLAT);
}

// Off -> bands by model height (object-linear) -> bands by eye depth (eye-linear) -> off.
void advanceTextureStage() {
    waveSettings.textureStage += 1;
    if (waveSettings.textureStage == 1) {
        glTexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, bandTexture);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, bandPlane);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, bandPlane);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else if (waveSettings.textureStage == 2) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        // The eye plane is given under the identity, so the coordinates follow eye-space
        // depth; the push and pop keep the accumulated model transform.
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTexGenfv(GL_S, GL_EYE_PLANE, bandPlane);
        glTexGenfv(GL_T, GL_EYE_PLANE, bandPlane);
        glPopMatrix();
    } else {
        waveSettings.textureStage = 0;
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_2D);
    }
}

} // namespace

std::int32_t onKey(std::int32_t key, std::int32_t /*modifiers*/) {
    switch (key) {
    case WK_KEY_ESCAPE:
        wkQuit();
    case WK_KEY_SPACE:
        togglePause();
        return 1;
    case 'a':
        waveSettings.autoRotate = flipped(waveSettings.autoRotate);
        return 1;
    case 'c':
        advanceTextureStage();
        return 1;
    case 'd':
        toggleDepthTest();
        return 1;
    case 'l':
        toggleLighting();
        return 1;
    case 'n':
        if (waveSettings.paused) {
            waveSettings.stepRequested = 1;
        }
        return 1;
    case 's':
        toggleShading();
        return 1;
    default:
        return 0;
    }
}
