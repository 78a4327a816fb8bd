// Scene set-up: the rendering state every frame starts from, and the colour-index ramps.
#include "tests/wave/scene_fixture.h"

#include <cstdio>
#include <sstream>

namespace {

class SceneSetUp : public SceneTest, public testing::WithParamInterface<bool> {};

TEST_P(SceneSetUp, LeavesProjectionViewLightAndSwitchesInPlace) {
    const bool rgb = GetParam();
    openScene(rgb ? std::vector<std::string>{} : std::vector<std::string>{"-ci"});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The 450-degree field of view is the frustum (-0.5, 0.5, -0.5, 0.5, 0.5, 10).
    const double n = 0.5, f = 10.0;
    expectMatrixNear(
        matrix(GL_PROJECTION_MATRIX),
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0});

    // translate(0, 0.4, -1.8) scale(2) rotX(-35) rotZ(35).
    Mat4 view = multiply(rotationX(-35.0), rotationZ(35.0));
    for (int k = 0; k < 12; k++) {
        view[k] *= 2.0;
    }
    view[12] = 0.0;
    view[13] = 0.4;
    view[14] = -1.8;
    expectMatrixNear(matrix(GL_MODELVIEW_MATRIX), view);

    // Given under the identity view, the light stays put in eye coordinates.
    GLfloat light[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, light);
    EXPECT_FLOAT_EQ(light[0], 90.0f);
    EXPECT_FLOAT_EQ(light[1], 90.0f);
    EXPECT_FLOAT_EQ(light[2], 150.0f);
    EXPECT_FLOAT_EQ(light[3], 0.0f);

    const struct {
        GLenum capability;
        bool enabled;
    } capabilities[] = {
        {GL_DEPTH_TEST, true},     {GL_LIGHTING, true},    {GL_LIGHT0, true},
        {GL_COLOR_MATERIAL, rgb},  {GL_TEXTURE_2D, false}, {GL_TEXTURE_GEN_S, false},
        {GL_TEXTURE_GEN_T, false},
    };
    for (const auto& c : capabilities) {
        EXPECT_EQ(glIsEnabled(c.capability) == GL_TRUE, c.enabled) << "capability " << c.capability;
    }

    GLint value = 0;
    // State values, and (texture) parameters of the 2D texture.
    const struct {
        GLenum name;
        GLint expected;
        bool texture;
    } integers[] = {
        {GL_SHADE_MODEL, GL_FLAT, false},          {GL_FRONT_FACE, GL_CW, false},
        {GL_MATRIX_MODE, GL_MODELVIEW, false},     {GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE, false},
        {GL_TEXTURE_WRAP_S, GL_REPEAT, true},      {GL_TEXTURE_WRAP_T, GL_REPEAT, true},
        {GL_TEXTURE_MAG_FILTER, GL_NEAREST, true}, {GL_TEXTURE_MIN_FILTER, GL_NEAREST, true},
    };
    for (const auto& i : integers) {
        if (i.texture) {
            glGetTexParameteriv(GL_TEXTURE_2D, i.name, &value);
        } else {
            glGetIntegerv(i.name, &value);
        }
        EXPECT_EQ(value, i.expected) << (i.texture ? "texture parameter " : "state ") << i.name;
    }
    if (rgb) {
        glGetIntegerv(GL_COLOR_MATERIAL_FACE, &value);
        EXPECT_EQ(value, GL_FRONT_AND_BACK);
        glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &value);
        EXPECT_EQ(value, GL_DIFFUSE);
        EXPECT_EQ(output, "") << "RGB rendering loads no palette entry";
    }

    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);

    // The mesh is built inside the set-up.
    EXPECT_EQ(waveMesh.cellsX, 10);
    EXPECT_EQ(waveMesh.frameCount, 10);
    EXPECT_NE(waveMesh.facets, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, SceneSetUp, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Rgb" : "ColorIndex"; });

// The ramps need no rendering context: only the palette and the trace lines.
TEST(IndexRamps, LoadTwoRampsOfTwoHundredFiftyFiveEntriesAboveBlack) {
    pc::resetMachine();
    std::string output;
    pc::setOutputSink([&](std::string_view text) { output += text; });
    loadIndexRamps();
    pc::setOutputSink(nullptr);

    EXPECT_EQ(greenRamp.low, 1);
    EXPECT_EQ(greenRamp.mid, 77);
    EXPECT_EQ(greenRamp.high, 127);
    EXPECT_EQ(redRamp.low, 128);
    EXPECT_EQ(redRamp.mid, 205);
    EXPECT_EQ(redRamp.high, 255);

    // One trace line per entry, 1 to 255 in increasing order.
    std::istringstream lines(output);
    std::string line;
    int expectedIndex = 1;
    while (std::getline(lines, line)) {
        int index = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "wkSetOneColor %d", &index), 1) << line;
        EXPECT_EQ(index, expectedIndex);
        expectedIndex++;
    }
    EXPECT_EQ(expectedIndex, 256);
    EXPECT_EQ(output.substr(0, output.find('\n')),
              "wkSetOneColor 1 0.040000 0.200000 0.040000 - 2 12 2");

    // 6-bit DAC levels: a fifth of the base colour, the base colour at mid, white at high.
    const struct {
        int index;
        int red, green, blue;
    } entries[] = {
        {0, 0, 0, 0},      {1, 2, 12, 2},   {76, 12, 62, 12},  {77, 12, 63, 12},
        {127, 63, 63, 63}, {128, 12, 2, 2}, {205, 63, 12, 12}, {255, 63, 63, 63},
    };
    const auto& dac = pc::dacTable();
    for (const auto& e : entries) {
        EXPECT_EQ(dac[3 * e.index], e.red) << "entry " << e.index;
        EXPECT_EQ(dac[3 * e.index + 1], e.green) << "entry " << e.index;
        EXPECT_EQ(dac[3 * e.index + 2], e.blue) << "entry " << e.index;
    }
    // Each ramp brightens steadily from its low to its high entry.
    for (const IndexRamp& ramp : {greenRamp, redRamp}) {
        for (int k = ramp.low + 1; k <= ramp.high; k++) {
            for (int c = 0; c < 3; c++) {
                EXPECT_GE(dac[3 * k + c], dac[3 * (k - 1) + c]) << "entry " << k;
            }
        }
    }
}

} // namespace
