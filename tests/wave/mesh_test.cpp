// The precomputed wave mesh: values, array layout, checker colours and failed allocations.
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/emulator.h"
#include "wave/wave.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using Triple = std::array<float, 3>;
// In RGB mode a cell of even checker parity is expected in GREEN and one of odd parity in RED;
// colour-index mode stores ramp entries in the same three floats instead.
constexpr float GREEN[3] = {0.2f, 1.0f, 0.2f};
constexpr float RED[3] = {1.0f, 0.2f, 0.2f};

// Builds meshes directly, without a window or rendering context. There is one global waveMesh, so
// the arrays of one build must be released before the next replaces them.
class MeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        resetWave();
        // No palette is loaded here, so the ramps are filled by hand as low, mid and high entry,
        // with the numbers loadIndexRamps is expected to produce. They must be in place before a
        // colour-index build, which copies them into the facets.
        greenRamp = {1, 77, 127};
        redRamp = {128, 205, 255};
    }
    void TearDown() override {
        pcFree(waveMesh.vertices);
        pcFree(waveMesh.facets);
        // build() starts by freeing whatever these pointers hold, so leaving them set could make a
        // later test free the same blocks twice.
        waveMesh.vertices = nullptr;
        waveMesh.facets = nullptr;
    }
    // Can be called repeatedly in one test, since it frees the previous arrays first. It sets only
    // the requested sizes; cellsX, frameCount and the per-frame counts that vertex() and facet()
    // index with are valid once buildWaveMesh has returned. References taken from an earlier build
    // dangle afterwards.
    static void build(std::int32_t x, std::int32_t y, std::int32_t frames, std::int32_t checker) {
        pcFree(waveMesh.vertices);
        pcFree(waveMesh.facets);
        waveMesh.requestedCellsX = x;
        waveMesh.requestedCellsY = y;
        waveMesh.requestedFrames = frames;
        waveMesh.checkerSize = checker;
        buildWaveMesh();
    }
    static const MeshVertex& vertex(std::int32_t f, std::int32_t i, std::int32_t j) {
        // Order is frame, then row j, then column i. A row has one more vertex than cells, so i
        // runs from 0 to cellsX inclusive: in a 10 x 10 mesh vertex (3, 4) of frame 0 is element 4
        // * 11 + 3 = 47. Nothing checks the range.
        return waveMesh.vertices[static_cast<std::size_t>(f) * waveMesh.verticesPerFrame +
                                 j * (waveMesh.cellsX + 1) + i];
    }
    static const MeshFacet& facet(std::int32_t f, std::int32_t i, std::int32_t j) {
        // Here the row stride is cellsX itself, as a facet belongs to a cell: facet (2, 3) of
        // frame 9 in a 10 x 10 mesh is element 9 * 100 + 3 * 10 + 2 = 932.
        return waveMesh.facets[static_cast<std::size_t>(f) * waveMesh.facetsPerFrame +
                               j * waveMesh.cellsX + i];
    }
    static void expectNear(const float* actual, Triple expected, const std::string& what) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(actual[k], expected[k], 1e-5) << what << " component " << k;
        }
    }
    static void expectColor(const MeshFacet& f, const float* expected, const std::string& what) {
        for (int k = 0; k < 3; ++k) {
            // Exact comparison works because colours are stored constants or whole palette
            // indices, not results of arithmetic.
            EXPECT_EQ(f.color[k], expected[k]) << what << " component " << k;
        }
    }
};

TEST_F(MeshTest, DefaultMeshHasTheKnownValuesInFrame0) {
    build(10, 10, 10, 2);
    EXPECT_EQ(waveMesh.cellsX, 10);
    EXPECT_EQ(waveMesh.cellsY, 10);
    EXPECT_EQ(waveMesh.frameCount, 10);
    EXPECT_EQ(waveMesh.verticesPerFrame, 121);
    EXPECT_EQ(waveMesh.facetsPerFrame, 100);
    struct VertexCase {
        std::int32_t i, j;
        Triple position, normal;
    };
    // With d the distance from corner (0, 0), the height in frame 0 is 0.2 * (1 - d) * cos(2 pi
    // d), and a normal is (dz/dx, dz/dy, -1) scaled to length 1. At (10, 0) d is 1, so the height
    // is 0 but the slope is -0.2, giving (-0.2, 0, -1) / 1.0198 = (-0.196116, 0, -0.980581).
    // Beyond d = 1 the amplitude turns negative, hence the positive height at (10, 10). At the
    // corner itself 0.2 would miss the tolerance; the value is 0.199980.
    const VertexCase vertices[] = {
        {0, 0, {-0.5f, -0.5f, 0.199980f}, {0.0f, 0.0f, -1.0f}},
        {10, 0, {0.5f, -0.5f, 0.0f}, {-0.196116f, 0.0f, -0.980581f}},
        {3, 4, {-0.2f, -0.1f, -0.1f}, {0.117670f, 0.156893f, -0.980581f}},
        {10, 10, {0.5f, 0.5f, 0.071097f}, {0.284138f, 0.284138f, -0.915714f}},
    };
    for (const VertexCase& c : vertices) {
        const std::string what = "vertex " + std::to_string(c.i) + "," + std::to_string(c.j);
        expectNear(vertex(0, c.i, c.j).position, c.position, what + " position");
        expectNear(vertex(0, c.i, c.j).normal, c.normal, what + " normal");
    }
    // These numbers match the plane through corners (0, 0), (0, 1) and (1, 1), with heights
    // 0.199980, 0.145623 and 0.108267. Over a cell width of 0.1 the slopes are -0.3736 in x and
    // -0.5436 in y; dividing (-0.3736, -0.5436, -1) by its length 1.1979 gives the normal. Using
    // another three corners would change it.
    expectNear(facet(0, 0, 0).normal, {-0.311820f, -0.453764f, -0.834786f}, "facet 0,0 normal");
    expectColor(facet(0, 0, 0), GREEN, "facet 0,0");
    expectColor(facet(0, 2, 0), RED, "facet 2,0");
}

// A few vertices and facet normals of a 5 x 3 mesh of 4 frames, bit for bit, as worked out apart
// from this code in exact arithmetic rounded to float only where the mesh rounds
// (tests/wave/mesh_reference.py; none lies within 0.004 of a unit in the last place of a rounding
// edge). Keeping u and v at their double quotients, as an optimiser did, changes six of them.
TEST_F(MeshTest, SmallMeshHoldsTheExactlyRoundedValues) {
    build(5, 3, 4, 1);
    struct VertexCase {
        std::int32_t f, i, j;
        Triple position, normal;
    };
    // Each frame adds a quarter period here. Vertex (2, 1) of frame 1 has d = sqrt(0.4 * 0.4 +
    // 0.3333 * 0.3333) = 0.5207, so its height is 0.2 * 0.4793 * cos(2 pi * 0.7707), about 0.0124.
    const VertexCase vertices[] = {
        {0,
         4,
         0,
         {0x1.333334p-2f, -0x1p-1f, 0x1.9508eap-7f},
         {0x1.65625p-3f, 0x0p+0f, -0x1.f824e4p-1f}},
        {1,
         2,
         1,
         {-0x1.999998p-4f, -0x1.555554p-3f, 0x1.97148ap-7f},
         {0x1.863dbp-2f, 0x1.453368p-2f, -0x1.bc8f38p-1f}},
        {1,
         3,
         2,
         {0x1.9999ap-4f, 0x1.555558p-3f, 0x1.97a9b6p-7f},
         {-0x1.2b7342p-3f, -0x1.4cb8f4p-3f, -0x1.f39ed6p-1f}},
        {3,
         5,
         1,
         {0x1p-1f, -0x1.555554p-3f, -0x1.d8b76ap-9f},
         {-0x1.f7d19p-4f, -0x1.4fe10cp-5f, -0x1.fbadap-1f}},
        {2,
         1,
         3,
         {-0x1.333334p-2f, 0x1p-1f, 0x1.019108p-8f},
         {0x1.340becp-5f, 0x1.810ee8p-3f, -0x1.f6800ep-1f}},
    };
    struct FacetCase {
        std::int32_t f, i, j;
        Triple normal;
    };
    const FacetCase facets[] = {
        {0, 2, 1, {0x1.58322ap-5f, 0x1.2d3b64p-2f, -0x1.e8df4ap-1f}},
        {1, 3, 2, {0x1.0b3cfep-3f, 0x1.8c8cfap-5f, -0x1.fb0458p-1f}},
        {3, 0, 0, {-0x1.5ec9bep-3f, 0x1.49e88cp-2f, -0x1.dcb352p-1f}},
    };
    auto expectExactly = [](const float* actual, Triple expected, const std::string& what) {
        for (int k = 0; k < 3; ++k) {
            // No tolerance: a difference in the last bit fails. Only 0 and -0 compare equal.
            EXPECT_EQ(actual[k], expected[k]) << std::hexfloat << what << " component " << k;
        }
    };
    for (const VertexCase& c : vertices) {
        const std::string what =
            "vertex " + std::to_string(c.f) + ":" + std::to_string(c.i) + "," + std::to_string(c.j);
        expectExactly(vertex(c.f, c.i, c.j).position, c.position, what + " position");
        expectExactly(vertex(c.f, c.i, c.j).normal, c.normal, what + " normal");
    }
    for (const FacetCase& c : facets) {
        expectExactly(facet(c.f, c.i, c.j).normal, c.normal,
                      "facet " + std::to_string(c.f) + ":" + std::to_string(c.i) + "," +
                          std::to_string(c.j) + " normal");
    }
}

TEST_F(MeshTest, ColourIndexModeUsesTheRampsWithTheClassesSwapped) {
    // Must precede the build, because the colours are written into the facets then and not chosen
    // at drawing time.
    waveSettings.useRgb = 0;
    build(10, 10, 10, 2);
    const float red[3] = {128, 205, 255};
    const float green[3] = {1, 77, 127};
    expectColor(facet(0, 0, 0), red, "facet 0,0");
    expectColor(facet(0, 2, 0), green, "facet 2,0");
    // With checker size 2, cell (2, 1) has parity 2/2 + 1/2 = 1 and cell (2, 3) has 2/2 + 3/2 = 2
    // in integer division, so the odd class takes the green ramp and the even class the red one.
    expectColor(facet(9, 2, 1), green, "facet 2,1 of the last frame");
    expectColor(facet(9, 2, 3), red, "facet 2,3 of the last frame");
}

TEST_F(MeshTest, EveryNormalIsAUnitVectorPointingTowardsNegativeZ) {
    build(10, 10, 10, 2);
    // The components are widened to double before squaring, so the measured error is that of the
    // stored floats and not of this sum.
    auto check = [](const float* n, const char* what, int index) {
        const double length =
            std::sqrt(double{n[0]} * n[0] + double{n[1]} * n[1] + double{n[2]} * n[2]);
        EXPECT_NEAR(length, 1.0, 1e-6) << what << " " << index;
        EXPECT_LT(n[2], 0.0f) << what << " " << index;
    };
    // Runs straight through the array over all ten frames of 121 vertices, without going through
    // vertex().
    for (int k = 0; k < 10 * 121; ++k) {
        check(waveMesh.vertices[k].normal, "vertex", k);
    }
    for (int k = 0; k < 10 * 100; ++k) {
        check(waveMesh.facets[k].normal, "facet", k);
    }
}

// A 3 x 5 grid shows the row-major layout; frame 2 of 4 lies half a period on, where every
// height and the x and y of every normal are those of frame 0 negated.
TEST_F(MeshTest, FramesAndRowsAreLaidOutAsIndexed) {
    build(3, 5, 4, 1);
    EXPECT_EQ(waveMesh.verticesPerFrame, 24);
    EXPECT_EQ(waveMesh.facetsPerFrame, 15);
    for (int f = 0; f < 4; ++f) {
        for (int j = 0; j <= 5; ++j) {
            for (int i = 0; i <= 3; ++i) {
                const MeshVertex& v = vertex(f, i, j);
                EXPECT_NEAR(v.position[0], i / 3.0 - 0.5, 1e-6) << f << "," << i << "," << j;
                EXPECT_NEAR(v.position[1], j / 5.0 - 0.5, 1e-6) << f << "," << i << "," << j;
            }
        }
    }
    for (int j = 0; j <= 5; ++j) {
        for (int i = 0; i <= 3; ++i) {
            const MeshVertex& now = vertex(0, i, j);
            // Half a period on, cos(t + pi) = -cos(t), so height and both slopes change sign. The
            // -1 that forms z before scaling does not, and the length is the same, so z of the
            // normal stays equal.
            const MeshVertex& half = vertex(2, i, j);
            EXPECT_NEAR(half.position[2], -now.position[2], 1e-6) << i << "," << j;
            EXPECT_NEAR(half.normal[0], -now.normal[0], 1e-5) << i << "," << j;
            EXPECT_NEAR(half.normal[1], -now.normal[1], 1e-5) << i << "," << j;
            EXPECT_NEAR(half.normal[2], now.normal[2], 1e-5) << i << "," << j;
        }
    }
    // Where the amplitude has fallen to 0 (distance 1 from the corner) the sheet stays flat.
    EXPECT_NEAR(vertex(1, 3, 0).position[2], 0.0f, 1e-7);
    EXPECT_NEAR(vertex(3, 0, 5).position[2], 0.0f, 1e-7);
    for (int f = 0; f < 4; ++f) {
        for (int j = 0; j < 5; ++j) {
            for (int i = 0; i < 3; ++i) {
                expectColor(facet(f, i, j), (i + j) % 2 == 1 ? RED : GREEN,
                            "facet " + std::to_string(i) + "," + std::to_string(j));
            }
        }
    }
}

TEST_F(MeshTest, OneFrameGivesThePhaseOfTheDistanceAlone) {
    build(10, 10, 1, 2);
    EXPECT_EQ(waveMesh.frameCount, 1);
    // d = 0.5: phase pi, height (0.2 - 0.1) * cos(pi).
    EXPECT_NEAR(vertex(0, 3, 4).position[2], -0.1f, 1e-6);
    // The same height as in frame 0 of the ten-frame mesh, since frame 0 adds nothing to the
    // phase.
    EXPECT_NEAR(vertex(0, 0, 0).position[2], 0.199980f, 1e-6);
}

TEST_F(MeshTest, CheckerSizeDecidesTheColourClasses) {
    struct CheckerCase {
        std::int32_t size;
        // Expected class (true: red in RGB mode) of cell (i, j) of the 10 x 10 grid.
        bool (*odd)(int i, int j);
    };
    // The divisions drop the remainder: at size 3, cell (4, 2) gives 1 + 0 and is odd. A negative
    // size acts like its magnitude, except INT_MIN, whose magnitude does not fit in 32 bits. From
    // size 10 upwards all indices 0 to 9 divide to 0, leaving one class.
    const CheckerCase cases[] = {
        {1, [](int i, int j) { return (i + j) % 2 == 1; }},
        {2, [](int i, int j) { return (i / 2 + j / 2) % 2 == 1; }},
        {3, [](int i, int j) { return (i / 3 + j / 3) % 2 == 1; }},
        {-2, [](int i, int j) { return (i / 2 + j / 2) % 2 == 1; }},
        // No pattern: every cell in the same-parity class.
        {0, [](int, int) { return false; }},
        {10, [](int, int) { return false; }},
        {1000, [](int, int) { return false; }},
        {INT_MIN, [](int, int) { return false; }},
    };
    for (const CheckerCase& c : cases) {
        build(10, 10, 2, c.size);
        // Two frames are checked because the pattern depends on the cell alone and must not move
        // with the wave.
        for (int f = 0; f < 2; ++f) {
            for (int j = 0; j < 10; ++j) {
                for (int i = 0; i < 10; ++i) {
                    expectColor(facet(f, i, j), c.odd(i, j) ? RED : GREEN,
                                "size " + std::to_string(c.size) + " facet " + std::to_string(i) +
                                    "," + std::to_string(j));
                }
            }
        }
    }
}

TEST_F(MeshTest, AllocatesExactlyTheTwoArrays) {
    const std::uint64_t before = pc::memoryInUse();
    build(10, 10, 10, 2);
    // A vertex and a facet each take six floats, 24 bytes, so the total is 53040 bytes. The count
    // is a difference, so memory already in use beforehand does not matter.
    EXPECT_EQ(pc::memoryInUse() - before, 10u * (121 + 100) * 24);
}

struct FailureCase {
    std::int32_t x, y, frames;
    const char* message;
};

// The suffix DeathTest makes GoogleTest run this suite before the others.
class MeshDeathTest : public MeshTest {};

TEST_F(MeshDeathTest, ImpossibleSizesReportTheVertexBytesAndEndWithStatus1) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    // The threadsafe style re-executes the test program, which the kernel cannot start without
    // a binfmt_misc entry for qemu-user: forked only.
    GTEST_FLAG_SET(death_test_style, "fast");
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    // The reported figure is frames * (x + 1) * (y + 1) * 24, kept signed and wide: -5 x 10 x 10
    // gives 10 * -4 * 11 * 24 = -10560. A grid of 0 x 10 cells still has 2640 bytes of vertices
    // but no facets, and must fail too. The last case exceeds even 64 bits. Messages are regular
    // expressions, hence the escaped full stop.
    const FailureCase cases[] = {
        {10, 10, 0, "Out of memory 0\\.\n"},
        {0, 10, 10, "Out of memory 2640\\.\n"},
        {10, 0, 10, "Out of memory 2640\\.\n"},
        {-5, 10, 10, "Out of memory -10560\\.\n"},
        {10, 10, -1, "Out of memory -2904\\.\n"},
        {-1, -1, 10, "Out of memory 0\\.\n"},
        // Beyond what the heap can give.
        {1000, 1000, 1000, "Out of memory 24048024000\\.\n"},
        // A per-frame count beyond 32 bits; in 32-bit arithmetic it would wrap to 0.
        {65535, 65535, 10, "Out of memory 1030792151040\\.\n"},
        {INT_MAX, INT_MAX, INT_MAX, "Out of memory 237684487432112548338374541312\\.\n"},
    };
    for (const FailureCase& c : cases) {
        // The statement runs in a child process, so ending it leaves this test running. Should the
        // build return after all, the child ends with status 7, which cannot be mistaken for the
        // expected 1.
        EXPECT_EXIT(
            {
                pc::setOutputSink([](std::string_view text) {
                    // The message is matched against the child's standard error, so the program's
                    // output has to be sent there.
                    std::fwrite(text.data(), 1, text.size(), stderr);
                });
                build(c.x, c.y, c.frames, 2);
                std::exit(7);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.x << " x " << c.y << " x " << c.frames;
    }
}

} // namespace
