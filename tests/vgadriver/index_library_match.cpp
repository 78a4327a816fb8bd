// Colour-index lighting follows the library's own RGBA lighting of the same state: normals as
// transformed, GL_NORMALIZE, GL_RESCALE_NORMAL, positional lights with attenuation, spotlights
// and the local viewer. With grey light colours (weighing their value), material colours of
// white and no ambient, an RGB context's red component is d when the light has no specular
// colour and min(s, 1) when it has no diffuse one; an index context with material indexes
// (0, K, K) shows K d and K min(s, 1).
#include "tests/vgadriver/binding_scene.h"
#include "tests/vgadriver/driver_fixture.h"
#include "vgadriver/mesa/mesa_store.h"

#include "vgadriver/vga.h"

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float K = 200.0f;

struct LightState {
    const char* name;
    GLfloat position[4];   // eye coordinates
    float scale = 1.0f;    // of the modelview, after translating the surface to z = -3
    GLenum normalRule = 0; // GL_NORMALIZE, GL_RESCALE_NORMAL or 0
    GLfloat attenuation[3] = {1.0f, 0.0f, 0.0f};
    GLfloat spotCutoff = 180.0f;
    GLfloat spotExponent = 0.0f;
    bool localViewer = false;
    GLfloat shininess = 20.0f;
};

const LightState STATES[] = {
    {.name = "directional light, infinite viewer", .position = {0.3f, 0.4f, 1.0f, 0.0f}},
    // Halved normals: a low shininess keeps the highlight in sight.
    {.name = "modelview scaled by 2, normals as transformed",
     .position = {0.3f, 0.4f, 1.0f, 0.0f},
     .scale = 2.0f,
     .shininess = 1.0f},
    {.name = "modelview scaled by 2, GL_NORMALIZE",
     .position = {0.3f, 0.4f, 1.0f, 0.0f},
     .scale = 2.0f,
     .normalRule = GL_NORMALIZE,
     .shininess = 1.0f},
    {.name = "modelview scaled by 2, GL_RESCALE_NORMAL",
     .position = {0.3f, 0.4f, 1.0f, 0.0f},
     .scale = 2.0f,
     .normalRule = GL_RESCALE_NORMAL,
     .shininess = 1.0f},
    {.name = "positional light with attenuation",
     .position = {0.5f, 0.8f, -1.0f, 1.0f},
     .attenuation = {1.0f, 0.3f, 0.1f},
     .shininess = 10.0f},
    // From (0, 0, 1) the grid's vertices lie 0, 3.6, 5.1, 7.1, 8.0 and 10 degrees off the axis.
    {.name = "spotlight",
     .position = {0.0f, 0.0f, 1.0f, 1.0f},
     .spotCutoff = 6.0f,
     .spotExponent = 8.0f,
     .shininess = 10.0f},
    {.name = "local viewer",
     .position = {1.0f, 1.0f, 1.0f, 1.0f},
     .localViewer = true,
     .shininess = 30.0f},
};

enum class Term { diffuse, specular };

// The light, the light model and the transform of a state; the material is the caller's.
void applyState(const LightState& state, Term term) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.5, 1.5, -1.5, 1.5, 0.1, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat diffuse[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    const GLfloat specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const GLfloat down[3] = {0.0f, 0.0f, -1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, state.position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, term == Term::diffuse ? diffuse : none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, term == Term::specular ? specular : none);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, state.attenuation[0]);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, state.attenuation[1]);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, state.attenuation[2]);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, down);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, state.spotCutoff);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, state.spotExponent);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, state.localViewer);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    glDisable(GL_RESCALE_NORMAL);
    if (state.normalRule != 0) {
        glEnable(state.normalRule);
    }
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, state.shininess);
    glShadeModel(GL_SMOOTH);
    glTranslatef(0.0f, 0.0f, -3.0f);
    glScalef(state.scale, state.scale, state.scale);
}

// A 4 x 4 grid over -0.5..0.5 whose vertex normals tilt across it and are not of unit length.
void drawGrid() {
    for (int i = 0; i < 4; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= 4; ++j) {
            for (int side = 0; side < 2; ++side) {
                const float u = static_cast<float>(i + side) / 2.0f - 1.0f;
                const float v = static_cast<float>(j) / 2.0f - 1.0f;
                glNormal3f(0.6f * u, -0.4f * v, 1.0f);
                glVertex3f(u / 2.0f, v / 2.0f, 0.0f);
            }
        }
        glEnd();
    }
    glFinish();
}

// The library's picture before any clear, as stored: red channel, -1 where nothing was drawn.
std::vector<float> redChannel() {
    std::vector<float> pixels(320 * 200 * 4);
    glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
    glReadPixels(0, 0, 320, 200, GL_RGBA, GL_FLOAT, pixels.data());
    std::vector<float> red(320 * 200);
    for (std::size_t k = 0; k < red.size(); ++k) {
        red[k] = pixels[k * 4 + 3] < 0.0f ? -1.0f : pixels[k * 4];
    }
    return red;
}

class IndexLibraryMatch : public ::testing::Test {
  protected:
    // The comparison reads the library's store back before any rounding: the float store's, as
    // only it keeps the index unrounded.
    void SetUp() override {
        mesaByteStoreAllowed = false;
        pc::resetMachine();
        resetDriverGlobals();
        rgb = vgaCreateContext();
        rgbBackBuffer = BackBuffer;
        vgaColorDepth = 256;
        index = vgaCreateContext();
        ASSERT_NE(rgb, nullptr);
        ASSERT_NE(index, nullptr);
    }
    void TearDown() override {
        vgaDestroyContext(rgb);
        vgaDestroyContext(index);
        pcFree(rgbBackBuffer);
        pcFree(BackBuffer);
        resetDriverGlobals();
        pc::resetMachine();
        mesaByteStoreAllowed = true;
    }

    VgaContext* rgb = nullptr;
    VgaContext* index = nullptr;
    std::uint8_t* rgbBackBuffer = nullptr;
};

// One after the other in the same two contexts, so that each state's switches must reach the
// colour-index program anew.
TEST_F(IndexLibraryMatch, ColourIndexLightingAgreesWithTheLibrarysRgbaLighting) {
    for (const LightState& state : STATES) {
        for (const Term term : {Term::diffuse, Term::specular}) {
            SCOPED_TRACE(std::string(state.name) +
                         (term == Term::diffuse ? ", diffuse" : ", specular"));
            vgaMakeCurrent(rgb);
            applyState(state, term);
            const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawGrid();
            const std::vector<float> expected = redChannel();

            vgaMakeCurrent(index);
            applyState(state, term);
            const GLfloat indexes[3] = {0.0f, K, K};
            glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, indexes);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            drawGrid();
            const std::vector<float> seen = redChannel();

            int drawn = 0;
            int lit = 0;
            float worst = 0.0f;
            for (std::size_t k = 0; k < seen.size(); ++k) {
                ASSERT_EQ(seen[k] < 0.0f, expected[k] < 0.0f) << "pixel " << k;
                if (expected[k] >= 0.0f) {
                    ++drawn;
                    lit += expected[k] > 0.05f;
                    worst = std::fmax(worst, std::fabs(seen[k] - K * expected[k]));
                }
            }
            EXPECT_GT(drawn, 5000);
            EXPECT_GT(lit, drawn / 4);
            EXPECT_LT(worst, 0.05f);
        }
    }
}

} // namespace
