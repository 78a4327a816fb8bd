// A real display for the wave program's in-process tests: a fresh emulated machine, a fresh
// rendering context and the scene set up from a command line, with program output collected.
#pragma once

#include "pc/machine.h"
#include "pc/pc.h"
#include "toolkit/wk.h"
#include "vgadriver/vga.h"
#include "vgadriver/vga_state.h"
#include "wave/wave.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

class SceneTest : public testing::Test {
  protected:
    std::string output;

    // Opens the display as the program does and sets up the scene; extra options as on the
    // command line (e.g. "-ci", "-size", "1").
    void openScene(std::vector<std::string> options = {}) {
        releaseScene();
        pc::resetMachine();
        pc::setOutputSink([this](std::string_view text) { output += text; });
        std::vector<std::string> words = {"ripplex"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        resetWave();
        ASSERT_EQ(readCommandLine(static_cast<int>(words.size()), argv.data()), 1);
        vgaColorDepth = VGA_DEPTH_RGB;
        wkClearHandlers();
        wkSetDisplayMode(computeDisplayMode());
        ASSERT_EQ(wkOpenWindow("test"), 1);
        output.clear();
        setUpScene();
        onResize(PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
        wkRegisterIdleHandler(drawFrame);
    }

    void TearDown() override { pc::setOutputSink(nullptr); }

    // The program holds its context, picture and mesh until it ends; a test that opens another
    // scene releases those of the one before, so that the sanitizer build sees nothing lost.
    static void releaseScene() {
        wkCloseWindow();
        pcFree(waveMesh.vertices);
        pcFree(waveMesh.facets);
        waveMesh.vertices = nullptr;
        waveMesh.facets = nullptr;
        if (BackBuffer != pcFrameMemory()) {
            pcFree(BackBuffer);
            BackBuffer = pcFrameMemory();
        }
    }

    static std::array<float, 16> matrix(GLenum which) {
        std::array<float, 16> m{};
        glGetFloatv(which, m.data());
        return m;
    }
};

// Column-major 4 x 4 matrices, as OpenGL returns them.
using Mat4 = std::array<double, 16>;

inline Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; c++) {
        for (int row = 0; row < 4; row++) {
            for (int k = 0; k < 4; k++) {
                r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
            }
        }
    }
    return r;
}

inline Mat4 rotationZ(double degrees) {
    const double c = std::cos(degrees * std::numbers::pi / 180.0),
                 s = std::sin(degrees * std::numbers::pi / 180.0);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

inline Mat4 rotationX(double degrees) {
    const double c = std::cos(degrees * std::numbers::pi / 180.0),
                 s = std::sin(degrees * std::numbers::pi / 180.0);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

inline void expectMatrixNear(const std::array<float, 16>& actual, const Mat4& expected,
                             double tolerance = 1e-5) {
    for (int k = 0; k < 16; k++) {
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "element " << k;
    }
}
