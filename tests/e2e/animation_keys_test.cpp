// Keys end to end: pause, step, auto-rotation and depth testing seen on the captured screen.
// With k keys and w idle passes before Esc the screen shows frame k + w - 1 (see
// animation_picture_test.cpp); while paused, every pass redraws the same frame.
#include "tests/support/animation_screen.h"

namespace {

using namespace ripplex;

// Runs that end at different passes, each compared pixel for pixel with a plain run that shows
// the frame the keys should have led to.
TEST(AnimationKeys, PauseHoldsTheFrameAndEachStepAdvancesExactlyOne) {
    const struct {
        const char* keys;
        const char* sameAs;
        int frame;
    } cases[] = {
        {"+2 space esc", "+3 esc", 2},
        {"+2 space +1 esc", "+3 esc", 2},
        {"+2 space +5 esc", "+3 esc", 2},
        {"n +2 esc", "+3 esc", 2},                 // n while running changes nothing
        {"+2 space n +1 esc", "+4 esc", 3},        // one step
        {"+2 space n +4 esc", "+4 esc", 3},        // and no more
        {"+2 space n n +1 esc", "+5 esc", 4},      // two steps, two frames
        {"+2 space +2 space +1 esc", "+4 esc", 3}, // running again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const Screen screen = capture({}, c.keys);
        const Screen reference = capture({}, c.sameAs);
        ASSERT_TRUE(screen.valid && reference.valid);
        EXPECT_EQ(differingPixels(screen, reference), 0) << "against " << c.sameAs;
        const auto [frame, outline] = bestFrame(screen, surface::Params{});
        EXPECT_EQ(frame, c.frame);
        EXPECT_LE(outline, EDGE_TOLERANCE);
    }
}

// Each advancing frame turns the model 5 degrees about its own z axis; paused frames do not,
// a step does. The screen shows the frame drawn two passes before Esc.
TEST(AnimationKeys, AutoRotationTurnsFiveDegreesPerAdvancingFrame) {
    const struct {
        const char* keys;
        int frame;
        double turn;
    } cases[] = {
        {"a +2 esc", 2, 10.0},
        {"a +2 space +3 esc", 3, 15.0},   // paused after three turns
        {"a +2 space n +1 esc", 4, 20.0}, // and one step
        {"a +1 a +2 esc", 4, 10.0},       // two turns, then none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const Screen screen = capture({}, c.keys);
        ASSERT_TRUE(screen.valid);
        for (const double turn : {c.turn - 5.0, c.turn, c.turn + 5.0}) {
            const surface::Params model = {.frame = c.frame, .turnDegrees = turn};
            const int n = mismatches(screen, modelKinds(model), litFamily);
            if (turn == c.turn) {
                EXPECT_LE(n, EDGE_TOLERANCE);
            } else {
                EXPECT_GE(n, CLEARLY_DIFFERENT) << "turned " << turn;
            }
        }
    }
}

// A high wave folds over itself in frame 5, so the depth test decides which part shows: with
// it off, the cells drawn later (column by column) cover the earlier ones.
TEST(AnimationKeys, DepthTestOffLetsLaterCellsCoverNearerOnes) {
    const struct {
        const char* keys;
        bool depthTest;
    } cases[] = {
        {"l +5 esc", true},
        {"l d +4 esc", false},
        {"l d d +3 esc", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const Screen screen = capture({"-wave", "0.7"}, c.keys);
        ASSERT_TRUE(screen.valid);
        surface::Params model = {.frame = 5, .wave = 0.7, .depthTest = c.depthTest};
        EXPECT_LE(mismatches(screen, modelKinds(model), unlitClass), EDGE_TOLERANCE);
        model.depthTest = !c.depthTest;
        EXPECT_GE(mismatches(screen, modelKinds(model), unlitClass), CLEARLY_DIFFERENT);
    }
}

} // namespace
