// Rendering modes and options end to end: one frame replayed, colour-index start-up.
#include "tests/support/animation_screen.h"

#include <sstream>

namespace {

using namespace ripplex;

TEST(AnimationModes, OneFrameIsReplayedUnchanged) {
    const Screen early = capture({"-frames", "1"}, "+2 esc");
    const Screen late = capture({"-frames", "1"}, "+7 esc");
    ASSERT_TRUE(early.valid && late.valid);
    EXPECT_EQ(differingPixels(early, late), 0);
    const surface::Params model = {.frames = 1, .frame = 0};
    EXPECT_LE(mismatches(late, modelKinds(model), litFamily), EDGE_TOLERANCE);
}

// "-ci" sets up, draws with every switch changed and quits cleanly, with the two ramps in the
// palette and their trace lines as its only output. (The rendering errors of colour-index
// drawing are checked in-process, in tests/wave.)
TEST(AnimationModes, ColourIndexStartsRunsAndQuits) {
    const RunResult run = runRipplex({"-ci"}, "l s c +3 esc");
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("wkSetOneColor " + std::to_string(count + 1) + " ", 0), 0u) << line;
        count++;
    }
    EXPECT_EQ(count, 255);
    const Screen screen = screenOf(run);
    ASSERT_TRUE(screen.valid);
    auto entry = [&](int i) {
        return Rgb{screen.png.palette[3 * i], screen.png.palette[3 * i + 1],
                   screen.png.palette[3 * i + 2]};
    };
    EXPECT_EQ(entry(0), fromLevels(0, 0, 0));
    EXPECT_EQ(entry(1), fromLevels(2, 12, 2));
    EXPECT_EQ(entry(77), fromLevels(12, 63, 12));
    EXPECT_EQ(entry(127), fromLevels(63, 63, 63));
    EXPECT_EQ(entry(128), fromLevels(12, 2, 2));
    EXPECT_EQ(entry(205), fromLevels(63, 12, 12));
    EXPECT_EQ(entry(255), fromLevels(63, 63, 63));
}

} // namespace
