// Mesh build: buildWaveMesh for one frame of 10 to 10 million vertices, against a loop that
// does the arithmetic no mesh can avoid, one square root, one sine and one cosine a vertex,
// into arrays of the same records taken and released the same way.
#include "pc/machine.h"
#include "pc/pc.h"
#include "wave/wave.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

// Counts cells, not vertices: a side of 9 cells has 10 vertices, so {9, 9} stands for 100.
struct Grid {
    std::int32_t x, y;
};
// (X + 1)(Y + 1) = 10, 100, ..., 10^7.
constexpr Grid GRIDS[] = {{1, 4}, {9, 9}, {24, 39}, {99, 99}, {249, 399}, {999, 999}, {2499, 3999}};

Grid gridOf(const benchmark::State& state) {
    return GRIDS[state.range(0)];
}

std::int64_t verticesOf(Grid g) {
    // Widened before the multiplication, so the product is formed in 64 bits.
    return std::int64_t{g.x + 1} * (g.y + 1);
}

// The size the mesh should have, at 24 bytes for each vertex and each facet. One frame of {9, 9}
// gives (100 + 81) * 24 = 4344 bytes.
std::int64_t meshBytes(Grid g, std::int64_t frames) {
    return frames * (verticesOf(g) + std::int64_t{g.x} * g.y) * 24;
}

void setCounters(benchmark::State& state, Grid g) {
    state.counters["vertices"] = static_cast<double>(verticesOf(g));
    state.counters["vertices_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * verticesOf(g)), benchmark::Counter::kIsRate);
}

void meshBuild(benchmark::State& state) {
    const Grid g = gridOf(state);
    // The reset comes first, so that the sizes requested below are what buildWaveMesh finds.
    resetWave();
    waveMesh.requestedCellsX = g.x;
    waveMesh.requestedCellsY = g.y;
    waveMesh.requestedFrames = 1;
    std::int64_t held = 0;
    for (auto _ : state) {
        // The heap is read around the build and before the release, so the difference is what the
        // mesh holds. The value of the last iteration is reported.
        const std::uint64_t before = pc::memoryInUse();
        buildWaveMesh();
        held = static_cast<std::int64_t>(pc::memoryInUse() - before);
        benchmark::DoNotOptimize(waveMesh.vertices);
        benchmark::DoNotOptimize(waveMesh.facets);
        // Released inside the timed loop, as in sineCosineRoot, so both times include taking and
        // returning the memory.
        pcFree(waveMesh.vertices);
        pcFree(waveMesh.facets);
    }
    setCounters(state, g);
    state.counters["mesh_bytes"] = static_cast<double>(held);
    // 1 if the measured bytes equal meshBytes exactly, otherwise 0.
    state.counters["bytes_as_stated"] = held == meshBytes(g, 1) ? 1 : 0;
}

void sineCosineRoot(benchmark::State& state) {
    const Grid g = gridOf(state);
    const double twoPi = 6.283185307179586;
    for (auto _ : state) {
        auto* vertices = static_cast<MeshVertex*>(pcMalloc(verticesOf(g) * sizeof(MeshVertex)));
        auto* facets = static_cast<MeshFacet*>(
            pcMalloc(static_cast<std::size_t>(g.x) * g.y * sizeof(MeshFacet)));
        MeshVertex* v = vertices;
        // Both loops include their upper bound, giving one vertex more than cells each way and u
        // and w from 0 to 1. The grids have at least one cell a side, so neither division is by
        // zero.
        for (std::int32_t i = 0; i <= g.x; ++i) {
            for (std::int32_t j = 0; j <= g.y; ++j, ++v) {
                const float u = static_cast<float>(static_cast<double>(i) / g.x);
                const float w = static_cast<float>(static_cast<double>(j) / g.y);
                const double d = std::sqrt(static_cast<double>(u) * u + static_cast<double>(w) * w);
                const double phase = twoPi * d;
                *v = {{u - 0.5f, w - 0.5f, static_cast<float>(0.2 * std::cos(phase))},
                      {static_cast<float>(std::sin(phase)), 0.0f, -1.0f}};
            }
        }
        // Constant facets cost only the writing, which keeps the arithmetic to the root, sine and
        // cosine of each vertex.
        for (std::int64_t k = 0; k < std::int64_t{g.x} * g.y; ++k) {
            facets[k] = {{1.0f, 0.2f, 0.2f}, {0.0f, 0.0f, -1.0f}};
        }
        benchmark::DoNotOptimize(vertices);
        benchmark::DoNotOptimize(facets);
        // Together with the two lines above, this makes the compiler treat the arrays as read, so
        // the stores are not dropped.
        benchmark::ClobberMemory();
        pcFree(vertices);
        pcFree(facets);
    }
    setCounters(state, g);
}

} // namespace

// The arguments 0 to 6 are indexes into GRIDS and must stay within its seven entries.
BENCHMARK(meshBuild)->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(sineCosineRoot)->DenseRange(0, 6)->UseRealTime()->Unit(benchmark::kMicrosecond);
