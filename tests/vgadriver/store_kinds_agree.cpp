// The 8-bit store against the float store: the same drawing through both, over a table of
// states (each texture environment with each base format, 1D and 2D, fog modes, flat and
// smooth, lit and unlit, colour index), must give the writers every component equal; states
// the 8-bit store does not reproduce must take the float store, also when they arrive in the
// middle of a frame, which then carries what it has drawn.
#include "process/background_work.h"
#include "tests/vgadriver/binding_recorder.h"
#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 96;
constexpr int HEIGHT = 64;

// What the writers received: red, green, blue (or the index) and whether drawn, per pixel.
struct Picture {
    std::vector<std::array<std::uint32_t, 4>> pixels;
};
Picture seen;

void keepRgbSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                 const std::uint8_t r[], const std::uint8_t g[], const std::uint8_t b[],
                 const std::uint8_t[], const std::uint8_t mask[]) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask == nullptr || mask[i] != 0) {
            seen.pixels[static_cast<std::size_t>(y) * WIDTH + x + i] = {r[i], g[i], b[i], 1};
        }
    }
}

void keepIndexSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                   const std::uint32_t index[], const std::uint8_t mask[]) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            seen.pixels[static_cast<std::size_t>(y) * WIDTH + x + i] = {index[i], 0, 0, 1};
        }
    }
}

struct Scene {
    bool lit;
    bool smooth;
    GLenum textureTarget; // 0 for none
    GLenum textureFormat; // the internal format, a base format
    GLenum environment;
    GLenum fog; // 0 for none
    bool rgb = true;
};

// A small texture of varied texels, 8 wide (and 8 high for 2D), linear filtering.
void makeTexture(GLenum target, GLenum format) {
    std::vector<GLubyte> texels(8 * 8 * 4);
    for (std::size_t k = 0; k < texels.size(); ++k) {
        texels[k] = static_cast<GLubyte>((k * 97 + 31) % 256);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (target == GL_TEXTURE_1D) {
        glTexImage1D(target, 0, static_cast<GLint>(format), 8, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
    } else {
        glTexImage2D(target, 0, static_cast<GLint>(format), 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
    }
    glEnable(target);
    const GLfloat envColour[4] = {0.3f, 0.6f, 0.9f, 0.45f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
}

void applyScene(const Scene& scene) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(WIDTH) / HEIGHT, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -2.2f);
    glRotatef(-55.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(25.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(scene.smooth ? GL_SMOOTH : GL_FLAT);
    if (scene.lit) {
        const GLfloat direction[4] = {0.3f, 0.4f, 1.0f, 0.0f};
        const GLfloat specular[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20.0f);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        if (scene.rgb) {
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        }
    }
    if (scene.textureTarget != 0) {
        makeTexture(scene.textureTarget, scene.textureFormat);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(scene.environment));
    }
    if (scene.fog != 0) {
        const GLfloat fogColour[4] = {0.2f, 0.5f, 0.7f, 1.0f};
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, static_cast<GLint>(scene.fog));
        glFogfv(GL_FOG_COLOR, fogColour);
        glFogf(GL_FOG_START, 1.2f);
        glFogf(GL_FOG_END, 3.5f);
        glFogf(GL_FOG_DENSITY, 0.45f);
    }
}

// A rippled grid of quad strips with a colour (or index), a normal and texture coordinates of
// its own at every vertex, projected coordinates (q not 1) on every other column.
void drawSurface(bool rgb, int fromColumn, int toColumn) {
    constexpr int cells = 12;
    for (int i = fromColumn; i < toColumn; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= cells; ++j) {
            for (int side = 0; side < 2; ++side) {
                const float u = -1.0f + 2.0f * static_cast<float>(i + side) / cells;
                const float v = -1.0f + 2.0f * static_cast<float>(j) / cells;
                const float wave = 0.15f * std::sin(5.0f * (u * u + v * v));
                if (rgb) {
                    glColor3f(0.5f + 0.5f * u, 0.5f + 0.45f * v, 0.3f + 0.25f * (u * v + 1.0f));
                } else {
                    glIndexf(40.0f + 30.0f * u + 25.3f * v);
                    const GLfloat indexes[3] = {16.0f + 8.0f * u, 100.0f + 20.0f * v, 250.0f};
                    glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, indexes);
                }
                glNormal3f(0.4f * u, -0.3f * v, 1.0f);
                const float q = i % 2 == 0 ? 1.0f : 1.0f + 0.3f * (u + 1.0f);
                glTexCoord4f(1.7f * u * q, 1.3f * v * q, 0.0f, q);
                glVertex3f(u, v, wave);
            }
        }
        glEnd();
    }
}

class StoreKinds : public BindingTest {
  protected:
    void SetUp() override {
        BindingTest::SetUp();
        recording.bufferWidth = WIDTH;
        recording.bufferHeight = HEIGHT;
    }
    void TearDown() override {
        mesaByteStoreAllowed = true;
        BindingTest::TearDown();
    }

    // One frame of the scene with the 8-bit store allowed or not: what the writers received
    // and whether the frame was drawn in the 8-bit store. Between extra and the rest of the
    // surface, what the case does mid-frame.
    Picture render(const Scene& scene, bool allowBytes, bool& inBytes,
                   const std::function<void()>& midFrame = nullptr,
                   const std::function<void()>& beforeClear = nullptr) {
        mesaByteStoreAllowed = allowBytes;
        open(scene.rgb);
        mesaDriverOps(context)->putRgbSpan = keepRgbSpan;
        mesaDriverOps(context)->putIndexSpan = keepIndexSpan;
        applyScene(scene);
        if (beforeClear) {
            beforeClear();
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawSurface(scene.rgb, 0, 6);
        if (midFrame) {
            midFrame();
        }
        drawSurface(scene.rgb, 6, 12);
        inBytes = frameBuffer->bytesBound;
        process::settleBackgroundWork(); // the first clear's feed is done before the picture is
                                         // emptied
        seen.pixels.assign(static_cast<std::size_t>(WIDTH) * HEIGHT, {0, 0, 0, 0});
        glClear(GL_COLOR_BUFFER_BIT);
        process::settleBackgroundWork();
        close();
        return seen;
    }

    // Both ways; every component of every pixel equal, enough of them drawn.
    // With a tolerance, every component within that many steps instead.
    void expectAgree(const Scene& scene, bool bytesExpected,
                     const std::function<void()>& midFrame = nullptr,
                     const std::function<void()>& beforeClear = nullptr, int tolerance = 0) {
        bool floatInBytes = true;
        bool inBytes = false;
        const Picture expected = render(scene, false, floatInBytes, midFrame, beforeClear);
        const Picture got = render(scene, true, inBytes, midFrame, beforeClear);
        EXPECT_FALSE(floatInBytes);
        EXPECT_EQ(inBytes, bytesExpected);
        int drawn = 0;
        int differing = 0;
        for (std::size_t k = 0; k < expected.pixels.size(); ++k) {
            drawn += expected.pixels[k][3] != 0;
            bool near = expected.pixels[k][3] == got.pixels[k][3];
            for (int c = 0; c < 3; ++c) {
                const auto step = static_cast<std::int64_t>(expected.pixels[k][c]) -
                                  static_cast<std::int64_t>(got.pixels[k][c]);
                near = near && step >= -tolerance && step <= tolerance;
            }
            differing += !near;
        }
        EXPECT_GT(drawn, WIDTH * HEIGHT / 4);
        EXPECT_EQ(differing, 0);
    }
};

std::string name(GLenum value) {
    const std::pair<GLenum, const char*> names[] = {
        {GL_TEXTURE_1D, "1D"},
        {GL_TEXTURE_2D, "2D"},
        {GL_ALPHA, "alpha"},
        {GL_LUMINANCE, "luminance"},
        {GL_LUMINANCE_ALPHA, "luminance-alpha"},
        {GL_INTENSITY, "intensity"},
        {GL_RGB, "RGB"},
        {GL_RGBA, "RGBA"},
        {GL_REPLACE, "replace"},
        {GL_MODULATE, "modulate"},
        {GL_DECAL, "decal"},
        {GL_BLEND, "blend"},
        {GL_LINEAR, "linear"},
        {GL_EXP, "exp"},
        {GL_EXP2, "exp2"},
        {0, "none"},
    };
    for (const auto& [enumerant, text] : names) {
        if (enumerant == value) {
            return text;
        }
    }
    return std::to_string(value);
}

TEST_F(StoreKinds, EveryTextureEnvironmentAndBaseFormatAgrees) {
    for (const GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D}) {
        for (const GLenum format :
             {GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY, GL_RGB, GL_RGBA}) {
            for (const GLenum environment : {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND}) {
                for (const bool lit : {false, true}) {
                    SCOPED_TRACE("target " + name(target) + ", format " + name(format) +
                                 ", environment " + name(environment) + (lit ? ", lit" : ""));
                    expectAgree({lit, true, target, format, environment, 0}, true);
                }
            }
        }
    }
}

TEST_F(StoreKinds, ShadingLightingAndFogAgree) {
    for (const GLenum fog : {0u, static_cast<GLenum>(GL_LINEAR), static_cast<GLenum>(GL_EXP),
                             static_cast<GLenum>(GL_EXP2)}) {
        for (const bool smooth : {false, true}) {
            for (const bool lit : {false, true}) {
                SCOPED_TRACE("fog " + name(fog) + (smooth ? ", smooth" : ", flat") +
                             (lit ? ", lit" : ", unlit"));
                expectAgree({lit, smooth, 0, 0, 0, fog}, true);
                expectAgree({lit, smooth, GL_TEXTURE_2D, GL_RGB, GL_MODULATE, fog}, true);
            }
        }
    }
}

TEST_F(StoreKinds, ColourIndexAgrees) {
    for (const bool smooth : {false, true}) {
        for (const bool lit : {false, true}) {
            SCOPED_TRACE(std::string(smooth ? "smooth" : "flat") + (lit ? ", lit" : ", unlit"));
            Scene scene{lit, smooth, 0, 0, 0, 0};
            scene.rgb = false;
            expectAgree(scene, true);
        }
    }
}

// States the 8-bit store does not reproduce: at the clear they take the float store; arriving
// mid-frame, the frame moves there, exactly, as long as nothing reads the colour buffer back.
TEST_F(StoreKinds, UncoveredStatesTakeTheFloatStoreAtTheClearOrMidFrame) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"alpha test",
         [] {
             glEnable(GL_ALPHA_TEST);
             glAlphaFunc(GL_GREATER, 0.0f);
         }},
        {"separate specular colour",
         [] { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR); }},
        {"mipmap filter",
         [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST); }},
        {"texture environment GL_ADD",
         [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        const Scene scene{true, true, GL_TEXTURE_2D, GL_RGB, GL_MODULATE, GL_LINEAR};
        expectAgree(scene, false, change);
    }
    // Blending in force at the clear: the frame is drawn in the float store, and the next one,
    // once blending is off again, in the 8-bit store.
    open(true);
    glEnable(GL_BLEND);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(frameBuffer->bytesBound);
    glDisable(GL_BLEND);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(frameBuffer->bytesBound);
}

// The rest of the surface drawn again, moved over the first part, with every fragment passing.
void overTheFirstPart() {
    glTranslatef(-0.45f, 0.05f, 0.05f);
    glDepthFunc(GL_ALWAYS);
}

// States that read what the frame has drawn before they arrived mid-frame: the frame moves
// into the float store carrying each drawn pixel as the middle of its byte's step, so a blend
// or a logical operation with those pixels is within a step of the float store's own.
TEST_F(StoreKinds, AFrameMovingMidFrameIsWithinAStepWhereItReadsWhatWasDrawnBefore) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"additive blending",
         [] {
             overTheFirstPart();
             glEnable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ONE);
         }},
        {"blending by source alpha",
         [] {
             overTheFirstPart();
             glColor4f(0.2f, 0.9f, 0.4f, 0.35f);
             glEnable(GL_BLEND);
             glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         }},
        {"logical operation",
         [] {
             overTheFirstPart();
             glEnable(GL_COLOR_LOGIC_OP);
             glLogicOp(GL_XOR);
         }},
        {"accumulation",
         [] {
             glAccum(GL_LOAD, 0.5f);
             glAccum(GL_RETURN, 1.5f);
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        expectAgree({true, true, GL_TEXTURE_2D, GL_RGB, GL_MODULATE, 0}, false, change, nullptr, 1);
    }
    Scene indexScene{true, true, 0, 0, 0, 0};
    indexScene.rgb = false;
    expectAgree(
        indexScene, false,
        [] {
            glDisable(GL_LIGHTING);
            drawSurface(false, 4, 6);
            overTheFirstPart();
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
        },
        nullptr, 1);
}

// The entry points other than glEnable that bring in what the 8-bit store does not reproduce,
// each arriving mid-frame: the frame moves into the float store before the call acts.
TEST_F(StoreKinds, EveryEntryPointThatLeavesTheFixedStageMovesTheFrame) {
    const GLubyte image[4 * 4 * 3] = {250, 3, 128, 7, 255, 64, 1, 2, 200, 128, 129, 127, 90, 180};
    const GLubyte bitmap[8] = {0xff, 0x81, 0xbd, 0xa5, 0xa5, 0xbd, 0x81, 0xff};
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a second texture unit, textured",
         [] {
             glActiveTexture(GL_TEXTURE1);
             makeTexture(GL_TEXTURE_2D, GL_RGB);
             glActiveTexture(GL_TEXTURE0);
         }},
        {"a program of the program's own",
         [] {
             const char* source = "#version 120\nvoid main() { gl_FragColor = gl_Color.bgra; }\n";
             const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
             glShaderSource(shader, 1, &source, nullptr);
             glCompileShader(shader);
             const GLuint program = glCreateProgram();
             glAttachShader(program, shader);
             glLinkProgram(program);
             glUseProgram(program);
         }},
        {"glDrawPixels",
         [&image] {
             glRasterPos3f(-0.3f, 0.1f, 0.2f);
             glPixelZoom(5.0f, 4.0f);
             glDrawPixels(4, 4, GL_RGB, GL_UNSIGNED_BYTE, image);
         }},
        {"glBitmap",
         [&bitmap] {
             glColor3f(0.7f, 0.2f, 0.45f);
             glRasterPos3f(0.2f, -0.1f, 0.2f);
             glBitmap(8, 8, 0.0f, 0.0f, 0.0f, 0.0f, bitmap);
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        expectAgree({true, true, GL_TEXTURE_2D, GL_RGB, GL_MODULATE, GL_LINEAR}, false, change);
    }
    // Blending pushed at the clear and popped mid-frame: it blends with what was drawn before.
    expectAgree(
        {true, true, GL_TEXTURE_2D, GL_RGB, GL_MODULATE, 0}, false,
        [] {
            overTheFirstPart();
            glPopAttrib();
        },
        [] {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glPushAttrib(GL_ENABLE_BIT);
            glDisable(GL_BLEND);
        },
        1);
}

// A covered change after drawing in the same frame keeps the frame in the 8-bit store, and what
// was drawn before it as it was drawn, also when the change is the frame's last call.
TEST_F(StoreKinds, ACoveredChangeAfterDrawingLeavesTheDrawingAsItWas) {
    for (const GLenum shading : {GL_FLAT, GL_SMOOTH}) {
        SCOPED_TRACE(shading == GL_FLAT ? "flat, then smooth" : "smooth, then flat");
        const GLenum next = shading == GL_FLAT ? GL_SMOOTH : GL_FLAT;
        const Scene scene{true, shading == GL_SMOOTH, 0, 0, 0, 0};
        expectAgree(scene, true, [next] { glShadeModel(next); });
        expectAgree(scene, true, [next] {
            drawSurface(true, 6, 12);
            glShadeModel(next);
            glDepthFunc(GL_NEVER); // the rest of the frame draws nothing
        });
    }
}

// A read-back mid-frame moves the frame: it reads each pixel drawn before within half a step of
// the float store's own value.
TEST_F(StoreKinds, AReadBackMidFrameIsWithinHalfAStepOfTheFloatStoresPixels) {
    std::vector<GLfloat> read[2];
    for (const bool allowBytes : {false, true}) {
        bool inBytes = true;
        std::vector<GLfloat>& pixels = read[allowBytes];
        render({true, true, 0, 0, 0, GL_LINEAR}, allowBytes, inBytes, [&pixels] {
            pixels.assign(static_cast<std::size_t>(WIDTH) * HEIGHT * 4, -1.0f);
            glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_FLOAT, pixels.data());
        });
        EXPECT_FALSE(inBytes);
    }
    int drawn = 0;
    for (std::size_t k = 0; k < read[0].size(); k += 4) {
        const bool wasDrawn = read[0][k + 3] >= 0.0f;
        drawn += wasDrawn;
        EXPECT_EQ(wasDrawn, read[1][k + 3] >= 0.0f) << "pixel " << k / 4;
        for (std::size_t c = 0; c < 3 && wasDrawn; ++c) {
            EXPECT_NEAR(read[0][k + c], read[1][k + c], 0.5f / 255.0f + 1e-6f) << "pixel " << k / 4;
        }
    }
    EXPECT_GT(drawn, WIDTH * HEIGHT / 8);
}

// A list compiled mid-frame after a state change: the binding's change of program would be
// compiled into it and not made, and the rest of the frame drawn without the new state.
TEST_F(StoreKinds, AListCompiledMidFrameLeavesTheRestDrawnAsTheFloatStoreDrawsIt) {
    const Scene scene{true, true, 0, 0, 0, 0};
    expectAgree(scene, false, [] {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 1.2f);
        glFogf(GL_FOG_END, 3.5f);
        const GLuint list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        drawSurface(true, 0, 2);
        glEndList();
    });
}

// While the binding's own program draws (an RGB context's fragment program in the 8-bit store, a
// colour-index context's vertex program, whose variant differs by store), every query of the
// current program gives the program's own (none here).
TEST_F(StoreKinds, EveryQueryOfTheCurrentProgramGivesTheProgramsOwn) {
    for (const bool rgb : {true, false}) {
        SCOPED_TRACE(rgb ? "RGB" : "colour index");
        open(rgb);
        applyScene({false, true, 0, 0, 0, GL_LINEAR, rgb});
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawSurface(rgb, 0, 1);
        ASSERT_TRUE(frameBuffer->bytesBound);
        GLint inUse = 0;
        __real_glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
        EXPECT_NE(inUse, 0);
        GLint asInteger = -1;
        GLfloat asFloat = -1.0f;
        GLdouble asDouble = -1.0;
        GLboolean asBoolean = GL_TRUE;
        glGetIntegerv(GL_CURRENT_PROGRAM, &asInteger);
        glGetFloatv(GL_CURRENT_PROGRAM, &asFloat);
        glGetDoublev(GL_CURRENT_PROGRAM, &asDouble);
        glGetBooleanv(GL_CURRENT_PROGRAM, &asBoolean);
        EXPECT_EQ(asInteger, 0);
        EXPECT_EQ(asFloat, 0.0f);
        EXPECT_EQ(asDouble, 0.0);
        EXPECT_EQ(asBoolean, GL_FALSE);
        close();
    }
}

// A frame in the float store, then one in the 8-bit store that clears colour only: the second
// is depth-tested against the first frame's depth, carried across.
TEST_F(StoreKinds, AChangeOfStoreAtAClearCarriesTheDepthBuffer) {
    const Scene scene{true, true, 0, 0, 0, 0};
    std::vector<std::array<std::uint32_t, 4>> pictures[2];
    bool secondInBytes[2] = {true, false};
    for (const bool allowBytes : {false, true}) {
        mesaByteStoreAllowed = allowBytes;
        seen.pixels.assign(static_cast<std::size_t>(WIDTH) * HEIGHT, {0, 0, 0, 0});
        open(true);
        mesaDriverOps(context)->putRgbSpan = keepRgbSpan;
        applyScene(scene);
        glEnable(GL_BLEND); // the 8-bit store does not blend: this frame is in the float store
        glBlendFunc(GL_ONE, GL_ZERO);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawSurface(true, 0, 12);
        glDisable(GL_BLEND);
        glClear(GL_COLOR_BUFFER_BIT);
        secondInBytes[allowBytes] = frameBuffer->bytesBound;
        glTranslatef(0.1f, 0.0f, 0.05f);
        drawSurface(true, 0, 12);
        process::settleBackgroundWork(); // the first frame's writers are done before the picture is
                                         // emptied
        seen.pixels.assign(static_cast<std::size_t>(WIDTH) * HEIGHT, {0, 0, 0, 0});
        glClear(GL_COLOR_BUFFER_BIT);
        process::settleBackgroundWork();
        pictures[allowBytes] = seen.pixels;
        close();
    }
    EXPECT_FALSE(secondInBytes[0]);
    EXPECT_TRUE(secondInBytes[1]);
    int drawn = 0;
    for (const auto& pixel : pictures[0]) {
        drawn += pixel[3] != 0;
    }
    EXPECT_GT(drawn, WIDTH * HEIGHT / 8);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// Two frames, the second clearing colour only, so that it is depth-tested against the first's
// depth, and the stencil buffer, which no clear touches, marked by the first: the second frame
// moves out of the 8-bit store mid-frame, carrying its depth and stencil exactly.
TEST_F(StoreKinds, AFrameMovingMidFrameCarriesItsDepthAndStencilExactly) {
    const Scene scene{true, true, 0, 0, 0, 0};
    for (const bool stencil : {false, true}) {
        SCOPED_TRACE(stencil ? "depth and stencil" : "depth");
        std::vector<std::array<std::uint32_t, 4>> pictures[2];
        for (const bool allowBytes : {false, true}) {
            mesaByteStoreAllowed = allowBytes;
            seen.pixels.assign(static_cast<std::size_t>(WIDTH) * HEIGHT, {0, 0, 0, 0});
            open(true);
            mesaDriverOps(context)->putRgbSpan = keepRgbSpan;
            applyScene(scene);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            if (stencil) {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_ALWAYS, 1, 0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            }
            drawSurface(true, 0, 8);
            glStencilFunc(GL_EQUAL, 1, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            // The program's pixel storage as hostile as it may be: the binding's images of the
            // buffers must neither follow it nor change it, with no room on the client stack.
            GLuint packBuffer = 0;
            glGenBuffers(1, &packBuffer);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
            glBufferData(GL_PIXEL_PACK_BUFFER, 64, nullptr, GL_STREAM_READ);
            glPixelStorei(GL_PACK_SWAP_BYTES, GL_TRUE);
            glPixelStorei(GL_PACK_ROW_LENGTH, 7);
            GLint clientDepth = 0;
            GLint clientMax = 0;
            glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &clientMax);
            for (glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &clientDepth); clientDepth < clientMax;
                 ++clientDepth) {
                glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            }
            glClear(GL_COLOR_BUFFER_BIT);
            glTranslatef(0.1f, 0.0f, 0.05f);
            drawSurface(true, 0, 6);
            glEnable(GL_ALPHA_TEST); // not reproduced in the 8-bit store; passes everything
            glAlphaFunc(GL_ALWAYS, 0.0f);
            glDepthFunc(GL_LEQUAL);
            drawSurface(true, 4, 12);
            EXPECT_FALSE(frameBuffer->bytesBound);
            GLint rowLength = 0;
            GLint bound = 0;
            glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
            glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
            EXPECT_EQ(rowLength, 7);
            EXPECT_EQ(static_cast<GLuint>(bound), packBuffer);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            process::settleBackgroundWork();
            seen.pixels.assign(static_cast<std::size_t>(WIDTH) * HEIGHT, {0, 0, 0, 0});
            glClear(GL_COLOR_BUFFER_BIT);
            process::settleBackgroundWork();
            pictures[allowBytes] = seen.pixels;
            close();
        }
        int drawn = 0;
        for (const auto& pixel : pictures[0]) {
            drawn += pixel[3] != 0;
        }
        EXPECT_GT(drawn, WIDTH * HEIGHT / 8);
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

// The depth buffer a colour-only clear leaves, carried into the 8-bit store at the clear and
// into the float store when the read moves the frame, reads back exactly as the float store's:
// before and after more drawing over it.
TEST_F(StoreKinds, ADepthBufferCarriedTwiceReadsBackExactly) {
    const Scene scene{true, true, 0, 0, 0, 0};
    std::vector<GLfloat> depths[2][2];
    for (const bool allowBytes : {false, true}) {
        mesaByteStoreAllowed = allowBytes;
        open(true);
        applyScene(scene);
        glEnable(GL_BLEND); // the 8-bit store does not blend: this frame is in the float store
        glBlendFunc(GL_ONE, GL_ZERO);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawSurface(true, 0, 12);
        glDisable(GL_BLEND);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(frameBuffer->bytesBound, allowBytes);
        for (int read = 0; read < 2; ++read) {
            if (read == 1) {
                glTranslatef(0.05f, 0.0f, 0.02f);
                drawSurface(true, 0, 12);
            }
            std::vector<GLfloat>& depth = depths[allowBytes][read];
            depth.assign(static_cast<std::size_t>(WIDTH) * HEIGHT, -1.0f);
            glReadPixels(0, 0, WIDTH, HEIGHT, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        }
        close();
    }
    for (int read = 0; read < 2; ++read) {
        int drawn = 0;
        int differing = 0;
        for (std::size_t k = 0; k < depths[0][read].size(); ++k) {
            drawn += depths[0][read][k] < 1.0f;
            differing += depths[0][read][k] != depths[1][read][k];
        }
        EXPECT_GT(drawn, WIDTH * HEIGHT / 4) << "read " << read;
        EXPECT_EQ(differing, 0) << "read " << read;
    }
}

} // namespace
