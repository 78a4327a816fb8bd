// Colour-index shading through the real driver: the current index unlit, the provoking vertex of
// flat quad strips, interpolation in smooth shading, rounding, and the depth test.
#include "tests/vgadriver/index_fixture.h"

#include <cmath>
#include <string>

namespace {

struct CurrentIndexCase {
    const char* name;
    std::function<void()> set;
    int expected;
};

// Unlit, every pixel shows the current index, whatever the material indexes, the normal or the
// shading, and however the index was given.
TEST_F(IndexDriverTest, UnlitQuadsShowTheCurrentIndexExactly) {
    const CurrentIndexCase cases[] = {
        {"glIndexf", [] { glIndexf(77.0f); }, 77},
        {"glIndexi", [] { glIndexi(205); }, 205},
        {"glIndexub", [] { glIndexub(255); }, 255},
        {"glIndexs, negative", [] { glIndexs(-2); }, 254},
        {"glIndexd, beyond 255", [] { glIndexd(300.4); }, 44},
        {"glIndexfv, rounded up",
         [] {
             const GLfloat c = 12.6f;
             glIndexfv(&c);
         },
         13},
        {"glIndexdv, rounded down",
         [] {
             const GLdouble c = 12.4;
             glIndexdv(&c);
         },
         12},
        {"glIndexiv",
         [] {
             const GLint c = 128;
             glIndexiv(&c);
         },
         128},
        {"glIndexsv",
         [] {
             const GLshort c = 127;
             glIndexsv(&c);
         },
         127},
        {"glIndexubv",
         [] {
             const GLubyte c = 9;
             glIndexubv(&c);
         },
         9},
    };
    const GLfloat material[3] = {200.0f, 210.0f, 220.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, material);
    drawQuad(10, 20, 30, 40, false, [](int) {});
    present();
    EXPECT_EQ(shownIndices(), (std::map<int, int>{{1, 20 * 20}})) << "the initial index";
    for (const GLenum shading : {GL_FLAT, GL_SMOOTH}) {
        glShadeModel(shading);
        for (const CurrentIndexCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shading == GL_FLAT ? ", flat" : ", smooth"));
            c.set();
            drawQuad(10, 20, 30, 40, false, [](int) { glNormal3f(0.3f, 0.0f, 1.0f); });
            present();
            EXPECT_EQ(shownIndices(), (std::map<int, int>{{c.expected, 20 * 20}}));
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A strip of three quads whose vertices 4, 6 and 8 carry the quads' indices and all others a
// decoy: each quad shows the index of its last vertex, 2i + 2.
TEST_F(IndexDriverTest, AFlatQuadStripTakesEachQuadsLastVertex) {
    const int quadIndex[4] = {0, 11, 22, 33}; // by quad, from 1
    glShadeModel(GL_FLAT);
    glBegin(GL_QUAD_STRIP);
    for (int v = 1; v <= 8; ++v) {
        glIndexf(v >= 4 && v % 2 == 0 ? static_cast<float>(quadIndex[v / 2 - 1]) : 99.0f);
        const int row = (v - 1) / 2;
        glVertex2f(v % 2 == 1 ? 50.0f : 60.0f, 10.0f + 10.0f * static_cast<float>(row));
    }
    glEnd();
    present();
    EXPECT_EQ(shownIndices(), (std::map<int, int>{{11, 100}, {22, 100}, {33, 100}}));
    for (int quad = 1; quad <= 3; ++quad) {
        EXPECT_EQ(screen(55, 5 + 10 * quad), quadIndex[quad]) << "quad " << quad;
    }
}

struct SmoothCase {
    const char* name;
    std::function<void(float index)> set; // gives a vertex its index
};

// Left edge index 10, right edge 60, over 100 columns: column x (centre x + 0.5) holds
// 10 + (x + 0.5 - 10) / 2, a quarter off an integer, rounded to the nearest.
TEST_F(IndexDriverTest, SmoothQuadsInterpolateBetweenTheirVerticesIndices) {
    const SmoothCase cases[] = {
        {"unlit, glIndexf per vertex", [](float index) { glIndexf(index); }},
        // Light and normal (0, 0, 1), light weighing 1, no specular: each vertex's index is
        // its diffuse index, set by glMaterialfv between glBegin and glEnd.
        {"lit, glMaterialfv per vertex",
         [](float index) {
             const GLfloat indexes[3] = {0.0f, index, 255.0f};
             glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, indexes);
             glNormal3f(0.0f, 0.0f, 1.0f);
         }},
    };
    const GLfloat direction[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_SMOOTH);
    for (const SmoothCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name).starts_with("lit")) {
            glEnable(GL_LIGHTING);
        }
        drawQuad(10, 20, 110, 30, false, [&](int k) { c.set(k % 2 == 1 ? 10.0f : 60.0f); });
        present();
        int wrong = 0;
        for (int y = 20; y < 30; ++y) {
            for (int x = 10; x < 110; ++x) {
                const int expected =
                    static_cast<int>(std::floor(10.0 + (x + 0.5 - 10.0) / 2.0 + 0.5));
                wrong += screen(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(screen(10, 25), 10);
        EXPECT_EQ(screen(109, 25), 60);
        EXPECT_EQ(shownIndices().size(), 51u);
        glDisable(GL_LIGHTING);
    }
}

// Two overlapping quads, the nearer one drawn first.
TEST_F(IndexDriverTest, TheDepthTestKeepsTheNearerQuad) {
    for (const bool depthTest : {true, false}) {
        SCOPED_TRACE(depthTest ? "depth test on" : "depth test off");
        if (depthTest) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glClear(GL_DEPTH_BUFFER_BIT);
        glIndexi(10);
        drawQuad(
            0, 0, 20, 20, false, [](int) {}, 0.5f); // glOrtho: eye z 0.5 is the nearer
        glIndexi(20);
        drawQuad(
            10, 10, 30, 30, false, [](int) {}, -0.5f);
        present();
        EXPECT_EQ(screen(15, 15), depthTest ? 10 : 20);
        EXPECT_EQ(screen(5, 5), 10);
        EXPECT_EQ(screen(25, 25), 20);
    }
}

} // namespace
