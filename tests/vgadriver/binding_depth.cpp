// The library's own depth operations in slots 27-32, over OSMesa's depth buffer.
#include "tests/vgadriver/binding_recorder.h"

#include <array>
#include <utility>

namespace {

// Checks the depth reads, tests and reset in the driver table, entries that installing the
// recorder leaves alone. Each test starts from one prepared buffer, far everywhere except a strip
// at half depth. The operations are called straight through the table, while GL calls set the
// depth function, write mask and clear depth they follow.
constexpr std::uint32_t FAR = 0xFFFFFF; // 24 depth bits
// 0.5 times 0xFFFFFF is 8388607.5, between two whole values, so checks on drawn depths allow a
// difference of 1.
constexpr std::uint32_t HALF = 0x800000;

class DepthTest : public BindingTest {
  protected:
    void SetUp() override {
        BindingTest::SetUp();
        open();
        ops = mesaDriverOps(context);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Window depth 0.5 over columns 0-3 of row 2.
        glEnable(GL_DEPTH_TEST);
        // The rectangle has z 0, midway in the -1 to 1 range that open sets, hence 0.5; that is
        // below the cleared 1.0 and passes the default GL_LESS.
        glRectf(0.0f, 2.0f, 4.0f, 3.0f);
        glDisable(GL_DEPTH_TEST);
    }

    std::array<std::uint32_t, 6> row(std::int32_t y) {
        std::array<std::uint32_t, 6> values{};
        ops->depthSpanAsValues(context, 6, 0, y, values.data());
        return values;
    }

    DriverOps* ops = nullptr;
};

TEST_F(DepthTest, SpansReadTheBufferAsValuesAndAsFloats) {
    const auto values = row(2);
    for (int x = 0; x < 6; ++x) {
        EXPECT_NEAR(values[x], x < 4 ? HALF : FAR, 1.0) << x;
    }
    EXPECT_EQ(row(3)[0], FAR);
    float floats[6];
    ops->depthSpanAsFloats(context, 6, 0, 2, floats);
    EXPECT_NEAR(floats[0], 0.5f, 1e-6f);
    EXPECT_EQ(floats[5], 1.0f);
    // Outside the buffer reads as 0.
    std::uint32_t edge[2] = {7, 7};
    // Starts at the last column, 31, so the second value falls outside; the 7s show that it is
    // overwritten.
    ops->depthSpanAsValues(context, 2, 31, 2, edge);
    EXPECT_EQ(edge[0], FAR);
    EXPECT_EQ(edge[1], 0u);
}

TEST_F(DepthTest, SpanAndPixelTestsFollowTheDepthFunctionAndWriteWhatPasses) {
    // Columns 0-3 hold about HALF and column 4 holds FAR, so GL_LESS passes pixels 0, 3 and 4 and
    // fails pixel 1.
    const std::uint32_t z[6] = {HALF - 100, HALF + 100, HALF - 100, 0, FAR - 1, 5};
    std::uint8_t mask[6] = {1, 1, 0, 1, 1, 1};
    glDepthFunc(GL_LESS);
    // Pixel 2 is masked out, 5 lies outside the 32 x 16 buffer.
    const std::int32_t xs[6] = {0, 1, 2, 3, 4, 32};
    const std::int32_t ys[6] = {2, 2, 2, 2, 2, 2};
    ops->depthPixelsTest(context, 6, xs, ys, z, mask);
    EXPECT_EQ((std::array<int, 6>{mask[0], mask[1], mask[2], mask[3], mask[4], mask[5]}),
              (std::array<int, 6>{1, 0, 0, 1, 1, 0}));
    const auto written = row(2);
    EXPECT_EQ(written[0], HALF - 100);
    EXPECT_NEAR(written[1], HALF, 1.0);
    EXPECT_NEAR(written[2], HALF, 1.0);
    EXPECT_EQ(written[3], 0u);
    EXPECT_EQ(written[4], FAR - 1);

    // With depth writes off nothing is stored; GL_GREATER turns the outcome round.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);
    // Column 0 now holds HALF - 100, so HALF passes; 1 and HALF - 10 are below the depths in
    // columns 1 and 2.
    const std::uint32_t probe[3] = {HALF, 1, HALF - 10};
    std::uint8_t all[3] = {1, 1, 1};
    EXPECT_EQ(ops->depthSpanTest(context, 3, 0, 2, probe, all), 1u);
    EXPECT_EQ((std::array<int, 3>{all[0], all[1], all[2]}), (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(row(2)[0], HALF - 100);
    // The program's state came back after the writes.
    GLint function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    EXPECT_EQ(function, GL_GREATER);
    GLboolean colour[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colour);
    EXPECT_TRUE(colour[0] && colour[3]);
}

// Each depth function against a value below, equal to and above the stored one, as OpenGL
// defines it; depth writes off, so the buffer stays as it is.
TEST_F(DepthTest, EveryDepthFunctionPassesWhatOpenGLPasses) {
    const std::uint32_t stored = row(2)[0];
    const std::uint32_t z[3] = {stored - 1, stored, stored + 1};
    const std::pair<GLenum, std::array<int, 3>> cases[] = {
        {GL_NEVER, {0, 0, 0}},  {GL_LESS, {1, 0, 0}},    {GL_EQUAL, {0, 1, 0}},
        {GL_LEQUAL, {1, 1, 0}}, {GL_GREATER, {0, 0, 1}}, {GL_NOTEQUAL, {1, 0, 1}},
        {GL_GEQUAL, {0, 1, 1}}, {GL_ALWAYS, {1, 1, 1}}};
    glDepthMask(GL_FALSE);
    for (const auto& [function, passes] : cases) {
        SCOPED_TRACE(function);
        glDepthFunc(function);
        std::uint8_t mask[3] = {1, 1, 1};
        const std::int32_t xs[3] = {0, 0, 0};
        const std::int32_t ys[3] = {2, 2, 2};
        ops->depthPixelsTest(context, 3, xs, ys, z, mask);
        EXPECT_EQ((std::array<int, 3>{mask[0], mask[1], mask[2]}), passes);
    }
    EXPECT_EQ(row(2)[0], stored);
}

TEST_F(DepthTest, ResetClearsToTheClearDepthAndAContextThatIsNotCurrentPassesNothing) {
    glClearDepth(0.0);
    ops->depthReset(context);
    EXPECT_EQ(row(2), (std::array<std::uint32_t, 6>{}));

    ASSERT_TRUE(mesaMakeCurrent(nullptr, nullptr));
    const std::uint32_t z[2] = {0, 0};
    std::uint8_t mask[2] = {1, 1};
    glDepthFunc(GL_ALWAYS);
    EXPECT_EQ(ops->depthSpanTest(context, 2, 0, 0, z, mask), 0u);
    EXPECT_EQ(mask[0] + mask[1], 0);
}

} // namespace
