// Scene set-up: projection, light, materials, texture parameters, viewing transform and, in
// colour-index rendering, the two colour ramps in the palette.
#include "toolkit/wk.h"
#include "wave/wave.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

const GLfloat lightAmbient[] = {0.1f, 0.1f, 0.1f, 1.0f};
const GLfloat lightDiffuse[] = {0.5f, 1.0f, 1.0f, 1.0f};
// w = 0: a directional light.
const GLfloat lightPosition[] = {90.0f, 90.0f, 150.0f, 0.0f};
const GLfloat modelAmbient[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat twoSided[] = {1.0f};
const GLfloat frontShininess[] = {60.0f};
const GLfloat frontSpecular[] = {0.2f, 0.2f, 0.2f, 1.0f};
const GLfloat frontDiffuse[] = {0.5f, 0.28f, 0.38f, 1.0f};
const GLfloat backShininess[] = {60.0f};
const GLfloat backSpecular[] = {0.5f, 0.5f, 0.2f, 1.0f};
const GLfloat backDiffuse[] = {1.0f, 1.0f, 0.2f, 1.0f};
const GLfloat greenBase[] = {0.2f, 1.0f, 0.2f};
const GLfloat redBase[] = {1.0f, 0.2f, 0.2f};

// One ramp: from a fifth of the base colour up to the base colour at mid, then on to white
// at high.
void loadRamp(const IndexRamp& ramp, const GLfloat base[3]) {
    const double r = base[0];
    const double g = base[1];
    const double b = base[2];
    for (std::int32_t k = ramp.low; k < ramp.mid; k++) {
        const double s = 0.2 + 0.8 * (k - ramp.low) / (ramp.mid - ramp.low);
        wkSetOneColor(k, static_cast<float>(s * r), static_cast<float>(s * g),
                      static_cast<float>(s * b));
    }
    for (std::int32_t k = ramp.mid; k <= ramp.high; k++) {
        const double t = static_cast<double>(k - ramp.mid) / (ramp.high - ramp.mid);
        wkSetOneColor(k, static_cast<float>(r + (1.0 - r) * t),
                      static_cast<float>(g + (1.0 - g) * t), static_cast<float>(b + (1.0 - b) * t));
    }
}

} // namespace

void loadIndexRamps() {
    const std::int32_t n = wkColorMapSize() - 1;
    greenRamp.low = 1;
    greenRamp.mid = static_cast<std::int32_t>(0.3 * n) + 1;
    greenRamp.high = static_cast<std::int32_t>(0.5 * n);
    redRamp.low = greenRamp.high + 1;
    redRamp.mid = static_cast<std::int32_t>(0.8 * n) + 1;
    redRamp.high = n;
    loadRamp(greenRamp, greenBase);
    loadRamp(redRamp, redBase);
}

void configureProjection() {
    glMatrixMode(GL_PROJECTION);
    // A field of view of 450 degrees: tan(225) = tan(45), so this is the 90-degree frustum
    // (-0.5, 0.5, -0.5, 0.5, 0.5, 10), multiplied onto the initial identity.
    gluPerspective(450.0, 1.0, 0.5, 10.0);
}

void configureLighting() {
    // The modelview matrix is still the identity: the light stays fixed in eye coordinates.
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, twoSided);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT, GL_SHININESS, frontShininess);
    glMaterialfv(GL_FRONT, GL_SPECULAR, frontSpecular);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, frontDiffuse);
    glMaterialfv(GL_BACK, GL_SHININESS, backShininess);
    glMaterialfv(GL_BACK, GL_SPECULAR, backSpecular);
    glMaterialfv(GL_BACK, GL_DIFFUSE, backDiffuse);
    if (waveSettings.useRgb) {
        // Each facet's colour becomes the diffuse colour of both faces.
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
}

void configureTexturing() {
    // Texturing itself stays off until the texture key.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_REPEAT));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_REPEAT));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_NEAREST));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_NEAREST));
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
}

void setUpScene() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_FLAT);
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    configureProjection();
    configureLighting();
    if (!waveSettings.useRgb) {
        loadIndexRamps(); // in colour-index rendering, lit colours are indices into these ramps
    }
    configureTexturing();
    // The ramp bounds from loadIndexRamps are the mesh's colours in colour-index mode.
    buildWaveMesh();
    // Viewing transform; the frame drawer appends its turns about the model's z axis to it.
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.0f, 0.4f, -1.8f);
    glScalef(2.0f, 2.0f, 2.0f);
    glRotatef(-35.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(35.0f, 0.0f, 0.0f, 1.0f);
}
