// The captured screen of an end-to-end run, seen as colours: what the pixels show through the
// palette, which of them belong to the surface, and how a picture compares with the model of
// the surface or with another picture.
#pragma once

#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"
#include "tests/support/surface_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ripplex {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
    auto operator<=>(const Rgb&) const = default;
};

// The screen colour of a 6-bit DAC entry, as the capture stores it.
inline Rgb fromLevels(int r, int g, int b) {
    auto expand = [](int v) { return (v * 255 + 31) / 63; };
    return {expand(r), expand(g), expand(b)};
}

struct Screen {
    IndexedPng png;
    bool valid = false;

    int index(int k) const { return png.indices[k]; }
    Rgb colour(int k) const {
        const int i = png.indices[k];
        return {png.palette[3 * i], png.palette[3 * i + 1], png.palette[3 * i + 2]};
    }
    // The cleared background is palette index 0, black; the lit or unlit surface never is.
    bool surface(int k) const { return colour(k) != Rgb{0, 0, 0}; }
    int pixels() const { return png.width * png.height; }

    int surfaceCount() const {
        int n = 0;
        for (int k = 0; k < pixels(); k++) {
            n += surface(k) ? 1 : 0;
        }
        return n;
    }
    std::map<Rgb, int> surfaceColours() const {
        std::map<Rgb, int> seen;
        for (int k = 0; k < pixels(); k++) {
            if (surface(k)) {
                seen[colour(k)]++;
            }
        }
        return seen;
    }
    std::set<int> surfaceIndices() const {
        std::set<int> seen;
        for (int k = 0; k < pixels(); k++) {
            if (surface(k)) {
                seen.insert(index(k));
            }
        }
        return seen;
    }
};

// The run's captured screen; a failure is reported to the running test.
inline Screen screenOf(const RunResult& run) {
    Screen screen;
    std::string error;
    if (!readIndexedPng(run.capture, screen.png, error)) {
        ADD_FAILURE() << "no capture: " << error << "\nstdout: " << run.out
                      << "\nstderr: " << run.err;
        return screen;
    }
    if (screen.png.width != surface::WIDTH || screen.png.height != surface::HEIGHT) {
        ADD_FAILURE() << "capture is " << screen.png.width << " x " << screen.png.height;
        return screen;
    }
    screen.valid = true;
    return screen;
}

// Runs and captures in one go; the run must end through the toolkit's quit (status 1).
inline Screen capture(const std::vector<std::string>& args, const std::string& keys) {
    const RunResult run = runRipplex(args, keys);
    EXPECT_EQ(run.status, 1) << "ripplex " << testing::PrintToString(args) << " keys '" << keys
                             << "'\nstderr: " << run.err;
    return screenOf(run);
}

// Pixels whose colours differ between two pictures.
inline int differingPixels(const Screen& a, const Screen& b) {
    int n = 0;
    for (int k = 0; k < a.pixels(); k++) {
        n += a.colour(k) == b.colour(k) ? 0 : 1;
    }
    return n;
}

// What a pixel shows: background, a red or a green checker cell, or neither.
enum class Kind { background, red, green, other };

// The model's kind for every pixel.
inline std::vector<Kind> modelKinds(const surface::Params& p) {
    const auto cells = surface::predictCells(p);
    std::vector<Kind> kinds(cells.size());
    for (std::size_t k = 0; k < cells.size(); k++) {
        const int c = cells[k];
        kinds[k] =
            c < 0 ? Kind::background
                  : (surface::cellIsRed(p, c % p.cellsX, c / p.cellsX) ? Kind::red : Kind::green);
    }
    return kinds;
}

// Pixels where the picture, read through classify (colour to kind), disagrees with the model.
template <typename Classify>
inline int mismatches(const Screen& screen, const std::vector<Kind>& model, Classify classify) {
    int n = 0;
    for (int k = 0; k < screen.pixels(); k++) {
        const Kind seen = screen.surface(k) ? classify(screen.colour(k)) : Kind::background;
        n += seen == model[k] ? 0 : 1;
    }
    return n;
}

// Surface or background only.
inline Kind coverageOnly(const Rgb&) {
    return Kind::red;
}
inline std::vector<Kind> modelCoverage(const surface::Params& p) {
    auto kinds = modelKinds(p);
    for (auto& k : kinds) {
        k = k == Kind::background ? k : Kind::red;
    }
    return kinds;
}

// Lit colours: the red base colour keeps red above green, the green one green above red.
inline Kind litFamily(const Rgb& c) {
    return c.r > c.g ? Kind::red : (c.g > c.r ? Kind::green : Kind::other);
}

// The unlit checker colours (1.0, 0.2, 0.2) and (0.2, 1.0, 0.2) on the 6-bit DAC.
inline const Rgb UNLIT_RED = fromLevels(63, 12, 12);
inline const Rgb UNLIT_GREEN = fromLevels(12, 63, 12);

inline Kind unlitClass(const Rgb& c) {
    return c == UNLIT_RED ? Kind::red : (c == UNLIT_GREEN ? Kind::green : Kind::other);
}

} // namespace ripplex

namespace ripplex {

// Pixels allowed to disagree with the model: rasterisation rules at the surface's outline and
// at cell borders. The model of a neighbouring frame or another turn disagrees far more.
constexpr int EDGE_TOLERANCE = 40;
constexpr int CLEARLY_DIFFERENT = 300;

// The model frame (0 to frames - 1) whose outline fits the picture best, with its count of
// disagreeing pixels.
inline std::pair<int, int> bestFrame(const Screen& screen, surface::Params p) {
    std::pair<int, int> best = {-1, 1 << 30};
    for (int f = 0; f < p.frames; f++) {
        p.frame = f;
        const int n = mismatches(screen, modelCoverage(p), coverageOnly);
        if (n < best.second) {
            best = {f, n};
        }
    }
    return best;
}

} // namespace ripplex
