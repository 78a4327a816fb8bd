// The animation's picture, end to end: the real program run headless, its screen at exit
// compared with an independent model of the surface (heights, view, frustum, viewport).
//
// Each pass of the event loop takes at most one key and then draws a frame; a frame reaches the
// screen at the next frame's clear, and Esc ends the program before that pass draws. So with k
// keys and w idle passes before Esc, the screen shows frame k + w - 1.
#include "tests/support/animation_screen.h"

#include <set>

namespace {

using namespace ripplex;

TEST(AnimationPicture, DefaultRunShowsFrameTwoOfTheLitCheckerboard) {
    const RunResult run = runRipplex({}, "+3 esc");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "RGB rendering prints nothing";
    const Screen screen = screenOf(run);
    ASSERT_TRUE(screen.valid);

    surface::Params model;
    const auto [frame, outline] = bestFrame(screen, model);
    EXPECT_EQ(frame, 2);
    EXPECT_LE(outline, EDGE_TOLERANCE);
    for (const int other : {1, 3}) {
        model.frame = other;
        EXPECT_GE(mismatches(screen, modelCoverage(model), coverageOnly), CLEARLY_DIFFERENT)
            << "frame " << other;
    }
    // About a quarter of the screen, as the model says.
    model.frame = 2;
    EXPECT_NEAR(screen.surfaceCount(), 17451, EDGE_TOLERANCE);

    // Lit by the white ambient term and the light: red cells keep red above green, green cells
    // green above red, and the facets' shading spreads each family over several colours.
    EXPECT_LE(mismatches(screen, modelKinds(model), litFamily), EDGE_TOLERANCE);
    std::set<Rgb> reds, greens;
    for (const auto& [colour, count] : screen.surfaceColours()) {
        EXPECT_NE(colour, UNLIT_RED);
        EXPECT_NE(colour, UNLIT_GREEN);
        (litFamily(colour) == Kind::red ? reds : greens).insert(colour);
    }
    EXPECT_GE(reds.size(), 3u);
    EXPECT_GE(greens.size(), 3u);
}

// Lighting off: each cell shows its base colour exactly, in the cell the model puts there.
// Smooth shading must not blend the colours across checker borders (a new strip at each
// colour change), even with single-cell checkers.
TEST(AnimationPicture, UnlitSurfaceShowsExactlyTheTwoBaseColoursWhereTheModelPutsThem) {
    const std::set<Rgb> both = {UNLIT_RED, UNLIT_GREEN};
    const std::set<Rgb> green = {UNLIT_GREEN};
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string keys;
        surface::Params model;
        std::set<Rgb> colours;
    } cases[] = {
        {"flat", {}, "l +3 esc", {.frame = 3}, both},
        {"smooth", {}, "s l +3 esc", {.frame = 4}, both},
        {"smooth, size 1", {"-size", "1"}, "s l +3 esc", {.frame = 4, .checker = 1}, both},
        {"size 1", {"-size", "1"}, "l +3 esc", {.frame = 3, .checker = 1}, both},
        {"size above the grid", {"-size", "12"}, "l +3 esc", {.frame = 3, .checker = 12}, green},
        {"grid 1 1",
         {"-grid", "1", "1"},
         "l +3 esc",
         {.cellsX = 1, .cellsY = 1, .frame = 3},
         green},
        {"grid 40 3",
         {"-grid", "40", "3"},
         "l +3 esc",
         {.cellsX = 40, .cellsY = 3, .frame = 3},
         both},
        {"one frame", {"-frames", "1"}, "l +3 esc", {.frames = 1, .frame = 0}, both},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Screen screen = capture(c.args, c.keys);
        ASSERT_TRUE(screen.valid);
        std::set<Rgb> seen;
        for (const auto& entry : screen.surfaceColours()) {
            seen.insert(entry.first);
        }
        EXPECT_EQ(seen, c.colours);
        EXPECT_EQ(screen.surfaceIndices().size(), c.colours.size());
        EXPECT_LE(mismatches(screen, modelKinds(c.model), unlitClass), EDGE_TOLERANCE);
        EXPECT_EQ(bestFrame(screen, c.model).first, c.model.frame);
    }
}

// Smooth shading with lighting interpolates the vertex normals' colours across each cell
// where flat shading gives each cell one colour.
TEST(AnimationPicture, SmoothShadingVariesTheColourWithinCells) {
    auto changesWithinKinds = [](const Screen& screen, const surface::Params& model) {
        const auto kinds = modelKinds(model);
        int changes = 0;
        for (int k = 0; k + 1 < screen.pixels(); k++) {
            if (k % surface::WIDTH != surface::WIDTH - 1 && kinds[k] != Kind::background &&
                kinds[k] == kinds[k + 1] && screen.colour(k) != screen.colour(k + 1)) {
                changes++;
            }
        }
        return changes;
    };
    const surface::Params model = {.frame = 3};
    const Screen flat = capture({}, "+4 esc");
    const Screen smooth = capture({}, "s +3 esc");
    ASSERT_TRUE(flat.valid && smooth.valid);
    EXPECT_LE(mismatches(smooth, modelKinds(model), litFamily), EDGE_TOLERANCE);
    const int flatChanges = changesWithinKinds(flat, model);
    const int smoothChanges = changesWithinKinds(smooth, model);
    EXPECT_GT(smoothChanges, 2 * flatChanges) << "flat " << flatChanges;
}

// The texture key: dark bands (the texture's last row, 127/255) in stage 1 (by model height)
// and stage 2 (by eye depth), none after the third press. Lighting off makes the colours exact.
TEST(AnimationPicture, TextureStagesDarkenBandsAndTheThirdPressRemovesThem) {
    const Rgb darkRed = fromLevels(31, 6, 6);
    const Rgb darkGreen = fromLevels(6, 31, 6);
    // All four runs show frame 4.
    const Screen plain = capture({}, "l +4 esc");
    const Screen stage1 = capture({}, "l c +3 esc");
    const Screen stage2 = capture({}, "l c c +2 esc");
    const Screen stage3 = capture({}, "l c c c +1 esc");
    ASSERT_TRUE(plain.valid && stage1.valid && stage2.valid && stage3.valid);

    auto darkPixels = [&](const Screen& textured) {
        std::vector<bool> dark(textured.pixels(), false);
        for (int k = 0; k < textured.pixels(); k++) {
            const Rgb seen = textured.colour(k), base = plain.colour(k);
            if (seen == base) {
                continue;
            }
            // Only surface pixels change, each to its own colour's dark band colour.
            EXPECT_TRUE((base == UNLIT_RED && seen == darkRed) ||
                        (base == UNLIT_GREEN && seen == darkGreen))
                << "pixel " << k << ": " << seen.r << " " << seen.g << " " << seen.b;
            dark[k] = true;
        }
        return dark;
    };
    const int surfacePixels = plain.surfaceCount();
    const auto dark1 = darkPixels(stage1);
    const auto dark2 = darkPixels(stage2);
    const int count1 = static_cast<int>(std::count(dark1.begin(), dark1.end(), true));
    const int count2 = static_cast<int>(std::count(dark2.begin(), dark2.end(), true));
    // A quarter of each band period is dark; the bands' share of the picture varies with the
    // slope, so only a wide range is asked for.
    EXPECT_GT(count1, surfacePixels / 20);
    EXPECT_LT(count1, surfacePixels / 2);
    EXPECT_GT(count2, surfacePixels / 20);
    EXPECT_LT(count2, surfacePixels / 2);
    int differ = 0;
    for (std::size_t k = 0; k < dark1.size(); k++) {
        differ += dark1[k] != dark2[k] ? 1 : 0;
    }
    EXPECT_GT(differ, CLEARLY_DIFFERENT) << "eye-linear bands lie elsewhere than object-linear";
    EXPECT_EQ(differingPixels(stage3, plain), 0);
}

// Lit, the bands darken the lit colour and leave the rest exactly as it was.
TEST(AnimationPicture, LitTextureOnlyDarkensPixels) {
    const Screen plain = capture({}, "+3 esc");
    const Screen banded = capture({}, "c +2 esc");
    ASSERT_TRUE(plain.valid && banded.valid);
    int darker = 0;
    for (int k = 0; k < plain.pixels(); k++) {
        const Rgb a = plain.colour(k), b = banded.colour(k);
        if (a == b) {
            continue;
        }
        EXPECT_TRUE(plain.surface(k) && b.r < a.r && b.g < a.g && b.b <= a.b) << "pixel " << k;
        EXPECT_LT(b.r + b.g + b.b, 0.6 * (a.r + a.g + a.b)) << "pixel " << k;
        darker++;
    }
    EXPECT_GT(darker, plain.surfaceCount() / 20);
}

} // namespace
