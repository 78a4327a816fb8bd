// Frame drawing: the animation step, the accumulated turn, the strip structure and a clean
// rendering state after frames in every switch combination.
#include "tests/wave/scene_fixture.h"

#include <set>

namespace {

using FrameDrawing = SceneTest;

TEST_F(FrameDrawing, AdvancesWrapsPausesAndStepsExactlyOneFrame) {
    openScene();
    std::vector<int> running;
    for (int k = 0; k < 12; k++) {
        drawFrame();
        running.push_back(waveSettings.currentFrame);
    }
    EXPECT_EQ(running, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));

    onKey(WK_KEY_SPACE, 0);
    drawFrame();
    drawFrame();
    EXPECT_EQ(waveSettings.currentFrame, 2) << "paused";
    onKey('n', 0);
    drawFrame();
    EXPECT_EQ(waveSettings.currentFrame, 3) << "one step";
    EXPECT_EQ(waveSettings.stepRequested, 0);
    drawFrame();
    EXPECT_EQ(waveSettings.currentFrame, 3) << "the step is used up";
}

TEST_F(FrameDrawing, OneFrameStaysFrameZero) {
    openScene({"-frames", "1"});
    for (int k = 0; k < 3; k++) {
        drawFrame();
        EXPECT_EQ(waveSettings.currentFrame, 0);
    }
}

TEST_F(FrameDrawing, AutoRotationTurnsFiveDegreesPerAdvancingFrameOnly) {
    openScene();
    onKey('a', 0);
    const auto start = matrix(GL_MODELVIEW_MATRIX);
    Mat4 view;
    std::copy(start.begin(), start.end(), view.begin());

    drawFrame();
    drawFrame();
    expectMatrixNear(matrix(GL_MODELVIEW_MATRIX), multiply(view, rotationZ(10.0)));

    onKey(WK_KEY_SPACE, 0);
    drawFrame();
    {
        SCOPED_TRACE("no turn while paused");
        expectMatrixNear(matrix(GL_MODELVIEW_MATRIX), multiply(view, rotationZ(10.0)));
    }
    onKey('n', 0);
    drawFrame();
    drawFrame();
    SCOPED_TRACE("a step turns once");
    expectMatrixNear(matrix(GL_MODELVIEW_MATRIX), multiply(view, rotationZ(15.0)));
}

// In feedback mode the rendering library reports each rasterised polygon with the colours of
// its vertices. Lighting off, checker size 1: smooth shading must break the strip at every
// cell so that no polygon mixes the two checker colours; flat shading keeps one strip per
// column, whose quads start from the previous cell's edge.
TEST_F(FrameDrawing, SmoothShadingStartsANewStripAtEveryColourChange) {
    for (const bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "flat");
        openScene({"-size", "1"});
        onKey('l', 0);
        if (smooth) {
            onKey('s', 0);
        }
        std::vector<GLfloat> buffer(200000);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        drawFrame();
        const GLint used = glRenderMode(GL_RENDER);
        ASSERT_GT(used, 0);

        int polygons = 0;
        int mixed = 0;
        for (GLint k = 0; k < used;) {
            ASSERT_EQ(buffer[k], static_cast<GLfloat>(GL_POLYGON_TOKEN));
            const int count = static_cast<int>(buffer[k + 1]);
            std::set<std::pair<float, float>> colours;
            for (int v = 0; v < count; v++) {
                const GLfloat* vertex = &buffer[k + 2 + v * 7];
                colours.insert({vertex[3], vertex[4]});
            }
            polygons++;
            mixed += colours.size() > 1 ? 1 : 0;
            k += 2 + count * 7;
        }
        EXPECT_GE(polygons, 100);
        if (smooth) {
            EXPECT_EQ(mixed, 0);
        } else {
            EXPECT_GT(mixed, 0);
        }
    }
}

// Every combination of the switches, in both rendering modes, draws without an OpenGL error.
class FrameErrors : public SceneTest, public testing::WithParamInterface<bool> {};

TEST_P(FrameErrors, NoneInAnySwitchCombination) {
    openScene(GetParam() ? std::vector<std::string>{} : std::vector<std::string>{"-ci"});
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (int combination = 0; combination < 16; combination++) {
        const bool lit = (combination & 1) == 0;
        const bool smooth = (combination & 2) != 0;
        const bool depth = (combination & 4) == 0;
        if (lit != (waveSettings.lightingOn != 0)) {
            onKey('l', 0);
        }
        if (smooth != (waveSettings.smoothShading != 0)) {
            onKey('s', 0);
        }
        if (depth != (waveSettings.depthTestOn != 0)) {
            onKey('d', 0);
        }
        if (combination & 8) {
            onKey('a', 0);
        }
        for (int stage = 0; stage < 3; stage++) {
            drawFrame();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR))
                << "lit " << lit << " smooth " << smooth << " depth " << depth << " stage "
                << waveSettings.textureStage;
            onKey('c', 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameErrors, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Rgb" : "ColorIndex"; });

} // namespace
