// Colour-index rendering end to end ("-ci"): the real program run headless, its screen read as
// palette indices. The program loads a green ramp into entries 1 to 127 (mid 77) and a red one
// into 128 to 255 (mid 205); its mesh gives the cells that are red in RGB mode the green ramp
// and the others the red one.
//
// Each pass of the event loop takes at most one key and then draws a frame; with k keys and w
// idle passes before Esc, the screen shows frame k + w - 1 (see animation_picture_test.cpp).
#include "tests/support/animation_screen.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace {

using namespace ripplex;

bool inGreenRamp(int index) {
    return index >= 1 && index <= 127;
}
bool inRedRamp(int index) {
    return index >= 128 && index <= 255;
}

// The cell class an index belongs to, in the model's RGB terms: the green ramp is the class
// that RGB mode shows red.
Kind classOfIndex(int index) {
    return inGreenRamp(index) ? Kind::red : (inRedRamp(index) ? Kind::green : Kind::other);
}

// Pixels where the picture's index class disagrees with the model; index 0 is the background.
int indexMismatches(const Screen& screen, const std::vector<Kind>& model) {
    int n = 0;
    for (int k = 0; k < screen.pixels(); k++) {
        const int index = screen.index(k);
        n += (index == 0 ? Kind::background : classOfIndex(index)) == model[k] ? 0 : 1;
    }
    return n;
}

Screen captureIndexed(const std::string& keys, std::vector<std::string> args = {}) {
    args.insert(args.begin(), "-ci");
    return capture(args, keys);
}

TEST(IndexPicture, UnlitTheSurfaceShowsExactlyTheTwoMidIndicesWhereTheModelPutsThem) {
    const struct {
        const char* name;
        std::string keys;
        surface::Params model;
    } cases[] = {
        {"flat", "l +3 esc", {.frame = 3}},
        {"smooth", "s l +3 esc", {.frame = 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Screen screen = captureIndexed(c.keys);
        ASSERT_TRUE(screen.valid);
        EXPECT_EQ(screen.surfaceIndices(), (std::set<int>{77, 205}));
        EXPECT_LE(indexMismatches(screen, modelKinds(c.model)), EDGE_TOLERANCE);
    }
}

// Lit: every surface pixel lies within its cell's ramp, with several shades in each; the
// coverage is RGB mode's exactly and the classes have swapped their colours.
TEST(IndexPicture, LitEveryPixelLiesWithinItsCellsRampAndTheClassesSwapAgainstRgb) {
    const Screen indexed = captureIndexed("+3 esc");
    const Screen rgb = capture({}, "+3 esc");
    ASSERT_TRUE(indexed.valid && rgb.valid);
    const surface::Params model = {.frame = 2};
    EXPECT_LE(indexMismatches(indexed, modelKinds(model)), EDGE_TOLERANCE);

    std::set<int> greenShades, redShades;
    int outsideRamps = 0;
    int coverage = 0;
    int unswapped = 0;
    for (int k = 0; k < indexed.pixels(); k++) {
        const int index = indexed.index(k);
        coverage += (index != 0) != rgb.surface(k);
        if (index == 0) {
            continue;
        }
        outsideRamps += classOfIndex(index) == Kind::other;
        (inGreenRamp(index) ? greenShades : redShades).insert(index);
        unswapped += rgb.surface(k) && litFamily(rgb.colour(k)) != classOfIndex(index);
    }
    EXPECT_EQ(outsideRamps, 0);
    EXPECT_EQ(coverage, 0);
    EXPECT_EQ(unswapped, 0);
    EXPECT_GE(greenShades.size(), 3u);
    EXPECT_GE(redShades.size(), 3u);
    // Lit, not the unlit mid indices.
    EXPECT_FALSE(greenShades == std::set<int>{77} || redShades == std::set<int>{205});
}

// The captured palette is what the trace lines report for each of the 255 entries.
TEST(IndexPicture, ThePaletteHoldsTheRampsAsTheTraceLinesSay) {
    const RunResult run = runRipplex({"-ci"}, "+2 esc");
    EXPECT_EQ(run.status, 1);
    const Screen screen = screenOf(run);
    ASSERT_TRUE(screen.valid);
    std::istringstream lines(run.out);
    std::string line;
    int expectedIndex = 1;
    while (std::getline(lines, line)) {
        int index = -1, r = -1, g = -1, b = -1;
        float red, green, blue;
        ASSERT_EQ(std::sscanf(line.c_str(), "wkSetOneColor %d %f %f %f - %d %d %d", &index, &red,
                              &green, &blue, &r, &g, &b),
                  7)
            << line;
        EXPECT_EQ(index, expectedIndex++);
        const Rgb entry = {screen.png.palette[3 * index], screen.png.palette[3 * index + 1],
                           screen.png.palette[3 * index + 2]};
        EXPECT_EQ(entry, fromLevels(r, g, b)) << line;
    }
    EXPECT_EQ(expectedIndex, 256);
    EXPECT_EQ((Rgb{screen.png.palette[0], screen.png.palette[1], screen.png.palette[2]}),
              (Rgb{0, 0, 0}));
}

// Each "c" press moves to the next texture stage and draws; in colour-index mode no stage
// changes a pixel against the same frame drawn without it, while in RGB mode the first does.
TEST(IndexPicture, TextureStagesChangeNoPixel) {
    const RunResult first = runRipplex({"-ci"}, "c +3 esc");
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.err, "");
    const Screen stage1 = screenOf(first);
    const Screen stage2 = captureIndexed("c c +3 esc");
    const Screen stage3 = captureIndexed("c c c +3 esc");
    ASSERT_TRUE(stage1.valid && stage2.valid && stage3.valid);
    EXPECT_EQ(stage1.png.indices, captureIndexed("+4 esc").png.indices);
    EXPECT_EQ(stage2.png.indices, captureIndexed("+5 esc").png.indices);
    EXPECT_EQ(stage3.png.indices, captureIndexed("+6 esc").png.indices);
    EXPECT_GE(differingPixels(capture({}, "c +3 esc"), capture({}, "+4 esc")), CLEARLY_DIFFERENT);
}

// Flat shading gives each cell one index, the index of its facet; smooth shading varies the
// index inside the cells. Counted: horizontal neighbours inside one cell of the model that show
// different indices.
TEST(IndexPicture, SmoothShadingVariesTheIndexInsideTheCells) {
    const surface::Params model = {.frame = 3};
    const std::vector<int> cells = surface::predictCells(model);
    auto changesInsideCells = [&](const Screen& screen) {
        int changes = 0;
        for (int k = 1; k < screen.pixels(); k++) {
            const bool sameCell =
                k % surface::WIDTH != 0 && cells[k] >= 0 && cells[k] == cells[k - 1];
            changes += sameCell && screen.index(k) != screen.index(k - 1);
        }
        return changes;
    };
    const Screen flat = captureIndexed("+4 esc");
    const Screen smooth = captureIndexed("s +3 esc");
    ASSERT_TRUE(flat.valid && smooth.valid);
    EXPECT_LE(indexMismatches(smooth, modelKinds(model)), EDGE_TOLERANCE);
    EXPECT_LE(changesInsideCells(flat), EDGE_TOLERANCE);
    EXPECT_GE(changesInsideCells(smooth), CLEARLY_DIFFERENT);
}

} // namespace
