// Colour-index lighting through the real driver: flat-shaded quads whose index is worked out by
// hand from the colour-index lighting rule, d and s weighted from the light colours by
// (0.30, 0.59, 0.11), c = am + d (1 - s') (dm - am) + s' (sm - am), index = min(c, sm).
#include "tests/vgadriver/index_fixture.h"

#include "vgadriver/mesa/mesa_programs.h"

#include <algorithm>
#include <vector>

namespace {

struct Light {
    GLfloat direction[3]; // eye coordinates, towards the light
    GLfloat diffuse[3];
    GLfloat specular[3];
};

struct Material {
    GLfloat indexes[3]; // ambient, diffuse, specular
    GLfloat shininess;
};

struct LightingCase {
    const char* name;
    std::vector<Light> lights;
    Material front;
    GLfloat normal[3];
    int expected;
    Material back = {{0.0f, 0.0f, 0.0f}, 0.0f};
    bool backFace = false;
    bool twoSide = false;
};

const GLfloat WHITE[3] = {1.0f, 1.0f, 1.0f};
// (0.5, 1, 1) weighs 0.15 + 0.59 + 0.11 = 0.85.
const Light TOWARDS_VIEWER = {{0.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
const Material FRONT = {{3, 50, 60}, 10};
const Material BACK = {{5, 105, 205}, 10};

// With the light at (0, 0.6, 0.8) and the normal (0, 0, 1): n.L = 0.8, the half vector is
// (0, 0.6, 1.8) / sqrt(3.6) and (n.h)^2 = 3.24 / 3.6 = 0.9.
const LightingCase CASES[] = {
    {.name = "diffuse: 20 + 0.85 * 0.8 * (30 - 20) = 26.8, rounded",
     .lights = {TOWARDS_VIEWER},
     .front = {{20, 30, 250}, 10},
     .normal = {0.0f, 0.6f, 0.8f},
     .expected = 27},
    {.name = "specular weighs the light's colour: s = 0.5 * 0.9; 10 + 0.8 * 0.55 * 50 + 0.45 * 100",
     .lights = {{{0.0f, 0.6f, 0.8f}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}}},
     .front = {{10, 60, 110}, 2},
     .normal = {0.0f, 0.0f, 1.0f},
     .expected = 77},
    {.name = "a highlight beyond the specular index stops there: 0.8 * 0.1 * 200 + 0.9 * 100 = 106",
     .lights = {{{0.0f, 0.6f, 0.8f}, {1, 1, 1}, {1, 1, 1}}},
     .front = {{0, 200, 100}, 2},
     .normal = {0.0f, 0.0f, 1.0f},
     .expected = 100},
    {.name = "no highlight where the light does not reach: n.L < 0 though n.h > 0",
     .lights = {{{0.0f, 0.8f, -0.6f}, {1, 1, 1}, {1, 1, 1}}},
     .front = {{10, 60, 110}, 1},
     .normal = {0.0f, 0.0f, 1.0f},
     .expected = 10},
    {.name = "two lights add up: (0.85 + 0.85 * 0.8) * 100",
     .lights = {TOWARDS_VIEWER, {{0.0f, 0.6f, 0.8f}, {0.5f, 1.0f, 1.0f}, {0, 0, 0}}},
     .front = {{0, 100, 250}, 10},
     .normal = {0.0f, 0.0f, 1.0f},
     .expected = 153},
    {.name = "back face, two-sided: back material, negated normal: 5 + 0.85 * 100",
     .lights = {TOWARDS_VIEWER},
     .front = FRONT,
     .normal = {0.0f, 0.0f, -1.0f},
     .expected = 90,
     .back = BACK,
     .backFace = true,
     .twoSide = true},
    {.name = "front face, two-sided: front material, normal away from the light",
     .lights = {TOWARDS_VIEWER},
     .front = FRONT,
     .normal = {0.0f, 0.0f, -1.0f},
     .expected = 3,
     .back = BACK,
     .twoSide = true},
    {.name = "back face, one-sided: front material, normal as given",
     .lights = {TOWARDS_VIEWER},
     .front = FRONT,
     .normal = {0.0f, 0.0f, -1.0f},
     .expected = 3,
     .back = BACK,
     .backFace = true},
    {.name = "beyond 255 the low 8 bits: 250 + 0.85 * 0.8 * 10 = 256.8, 257 & 255",
     .lights = {TOWARDS_VIEWER},
     .front = {{250, 260, 300}, 10},
     .normal = {0.0f, 0.6f, 0.8f},
     .expected = 1},
    {.name = "no lower bound: -3 & 255",
     .lights = {TOWARDS_VIEWER},
     .front = {{-3, 10, 20}, 10},
     .normal = {0.0f, 0.0f, -1.0f},
     .expected = 253},
};

void setLights(const std::vector<Light>& lights) {
    for (int i = 0; i < 8; ++i) {
        glDisable(GL_LIGHT0 + i);
    }
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        const Light& l = lights[i];
        const GLfloat position[4] = {l.direction[0], l.direction[1], l.direction[2], 0.0f};
        const GLfloat diffuse[4] = {l.diffuse[0], l.diffuse[1], l.diffuse[2], 1.0f};
        const GLfloat specular[4] = {l.specular[0], l.specular[1], l.specular[2], 1.0f};
        glLightfv(light, GL_POSITION, position);
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, specular);
        glEnable(light);
    }
}

// Every case in one context, one after the other, so that each one's switches must reach the
// program anew. The first three vertices carry a decoy material, index 40 whatever the light:
// flat shading takes the quad's last vertex.
TEST_F(IndexDriverTest, FlatQuadsShowTheIndexWorkedOutByHand) {
    const pc::DacTable dacBefore = pc::dacTable();
    glShadeModel(GL_FLAT);
    glEnable(GL_LIGHTING);
    const GLfloat decoy[3] = {40, 40, 40};
    for (const LightingCase& c : CASES) {
        SCOPED_TRACE(c.name);
        setLights(c.lights);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, c.twoSide);
        glMaterialf(GL_FRONT, GL_SHININESS, c.front.shininess);
        glMaterialf(GL_BACK, GL_SHININESS, c.back.shininess);
        drawQuad(100, 50, 140, 90, c.backFace, [&](int k) {
            if (k < 4) {
                glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, decoy);
                glNormal3fv(WHITE);
                return;
            }
            glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, c.front.indexes);
            glMaterialfv(GL_BACK, GL_COLOR_INDEXES, c.back.indexes);
            glNormal3fv(c.normal);
        });
        present();
        EXPECT_EQ(shownIndices(), (std::map<int, int>{{c.expected, 40 * 40}}));
        EXPECT_EQ(screen(100, 50), c.expected);
        EXPECT_EQ(screen(139, 89), c.expected);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Indices go straight to the pixels: no palette entry is handed out or programmed.
    EXPECT_EQ(vgaNextPaletteIndex, 1);
    EXPECT_TRUE(
        std::all_of(ColorCache, ColorCache + sizeof ColorCache, [](auto b) { return b == 0; }));
    EXPECT_EQ(pc::dacTable(), dacBefore);
}

// More combinations of lights than a context keeps variants for, twice over: each variant
// that made way is built again, and every quad still shows its own lights' sum. Light i (eight
// in all, each towards the viewer) weighs (i + 1) / 200, so with indexes (0, 200, 250) and no
// highlight a quad's index is the sum of i + 1 over the lights that are on.
TEST_F(IndexDriverTest, VariantsThatMadeWayAreBuiltAgain) {
    glShadeModel(GL_FLAT);
    glEnable(GL_LIGHTING);
    for (int i = 0; i < 8; ++i) {
        const GLfloat grey = static_cast<GLfloat>(i + 1) / 200.0f;
        const GLfloat diffuse[4] = {grey, grey, grey, 1.0f};
        const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const GLfloat position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        glLightfv(GL_LIGHT0 + static_cast<GLenum>(i), GL_POSITION, position);
        glLightfv(GL_LIGHT0 + static_cast<GLenum>(i), GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0 + static_cast<GLenum>(i), GL_SPECULAR, black);
    }
    const GLfloat indexes[3] = {0, 200, 250};
    glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, indexes);
    for (int round = 0; round < 2; ++round) {
        for (int lights = 1; lights <= 2 * MESA_PROGRAMS_KEPT; ++lights) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", lights " << lights);
            int expected = 0;
            for (int i = 0; i < 8; ++i) {
                const bool on = (lights >> i & 1) != 0;
                (on ? glEnable : glDisable)(GL_LIGHT0 + static_cast<GLenum>(i));
                expected += on ? i + 1 : 0;
            }
            drawQuad(100, 50, 110, 60, false, [](int) { glNormal3f(0.0f, 0.0f, 1.0f); });
            present();
            EXPECT_EQ(shownIndices(), (std::map<int, int>{{expected, 100}}));
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
