// The precomputed wave: every frame's vertex positions and normals and facet colours and
// normals, computed once at start-up.
#include "pc/pc.h"
#include "toolkit/wk.h"
#include "wave/wave.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
constexpr float CORNER_DISTANCE = 0.0001f;

// A value rounded to float where the arithmetic says so, whatever the compiler and its flags: a
// volatile cannot be kept in a wider register or folded into the double expression it feeds
// (GCC 12's vectorizer on x86-64 keeps u and v as their double quotients otherwise).
float roundToFloat(double value) {
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

// Sizes are products of three 32-bit values and the record size, up to about 2^98 in
// magnitude: a 128-bit integer (Boost's, which 32-bit machines have too) is wide enough that no
// product overflows and every reported size is the true one.
using Wide = boost::multiprecision::int128_t;

// The decimal digits of a size (Boost's own str() trips GCC 12's false -Wrestrict report).
std::string toDecimal(const Wide& value) {
    Wide magnitude = abs(value); // sign and magnitude: every value has its opposite
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return value < 0 ? "-" + digits : digits;
}

// A positive byte count the heap may give, or nothing at all: zero, negative and sizes beyond
// 64 bits are failures without a request; the heap refuses what the machine cannot address.
void* requestBytes(Wide bytes) {
    if (bytes <= 0 || bytes > static_cast<Wide>(std::numeric_limits<std::uint64_t>::max())) {
        return nullptr;
    }
    return pcMalloc(static_cast<std::uint64_t>(bytes));
}

bool fitsCount(Wide count) {
    return count >= std::numeric_limits<std::int32_t>::min() &&
           count <= std::numeric_limits<std::int32_t>::max();
}

MeshVertex& vertexAt(std::size_t frameBase, std::int32_t i, std::int32_t j) {
    return waveMesh.vertices[frameBase + static_cast<std::size_t>(j) * (waveMesh.cellsX + 1u) +
                             static_cast<std::size_t>(i)];
}

void computeVertex(MeshVertex& vertex, std::int32_t f, std::int32_t i, std::int32_t j) {
    const double amplitude = waveMesh.waveHeight;
    const float u = roundToFloat(static_cast<double>(i) / waveMesh.cellsX);
    const float v = roundToFloat(static_cast<double>(j) / waveMesh.cellsY);
    float d = roundToFloat(std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v));
    if (d == 0.0f) {
        d = CORNER_DISTANCE;
    }
    const double phase = (TWO_PI / waveMesh.frameCount) * f + TWO_PI * d;
    vertex.position[0] = static_cast<float>(u - 0.5);
    vertex.position[1] = static_cast<float>(v - 0.5);
    vertex.position[2] = static_cast<float>((amplitude - amplitude * d) * std::cos(phase));

    const double slope = ((1.0 - d) * 2.0 * PI) * std::sin(phase) + std::cos(phase);
    const double nx = -(amplitude / d) * u * slope;
    const double ny = -(amplitude / d) * v * slope;
    const double s = 1.0 / std::sqrt(nx * nx + ny * ny + 1.0);
    vertex.normal[0] = static_cast<float>(nx * s);
    vertex.normal[1] = static_cast<float>(ny * s);
    vertex.normal[2] = static_cast<float>(-s);
}

// Cells whose checker square coordinates differ in parity. A checker size of 0 means no
// pattern: every cell is in the same-parity class, as with a checker size of at least the
// grid. A negative size gives the pattern of its magnitude (division truncates toward zero).
bool isOddCell(std::int32_t i, std::int32_t j) {
    const std::int32_t size = waveMesh.checkerSize;
    if (size == 0) {
        return false;
    }
    return (i / size) % 2 != (j / size) % 2;
}

void computeFacet(MeshFacet& facet, std::size_t frameBase, std::int32_t i, std::int32_t j) {
    if (waveSettings.useRgb != 0) {
        const bool red = isOddCell(i, j);
        facet.color[0] = red ? 1.0f : 0.2f;
        facet.color[1] = red ? 0.2f : 1.0f;
        facet.color[2] = 0.2f;
    } else {
        const IndexRamp& ramp = isOddCell(i, j) ? greenRamp : redRamp;
        facet.color[0] = static_cast<float>(ramp.low);
        facet.color[1] = static_cast<float>(ramp.mid);
        facet.color[2] = static_cast<float>(ramp.high);
    }

    const float* p = vertexAt(frameBase, i, j).position;
    const float* q = vertexAt(frameBase, i, j + 1).position;
    const float* r = vertexAt(frameBase, i + 1, j + 1).position;
    double a[3];
    double b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = roundToFloat(static_cast<double>(q[k]) - p[k]);
        b[k] = roundToFloat(static_cast<double>(r[k]) - q[k]);
    }
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) {
        facet.normal[k] = static_cast<float>(n[k] / length);
    }
}

} // namespace

// A large mesh takes seconds to fill: a Ctrl+C or termination request is honoured at the start
// of every row and every 4,096 records within a row.
constexpr std::int32_t BREAK_CHECK_MASK = 4095;

// Fills the whole mesh or ends the program. Both arrays are always asked for; any size at or
// below zero, a per-frame count beyond the 32-bit fields or a refused request fails with the
// vertex array's true byte size.
void buildWaveMesh() {
    const std::int32_t cellsX = waveMesh.requestedCellsX;
    const std::int32_t cellsY = waveMesh.requestedCellsY;
    const std::int32_t frames = waveMesh.requestedFrames;
    const Wide verticesPerFrame = (Wide{cellsX} + 1) * (Wide{cellsY} + 1);
    const Wide facetsPerFrame = Wide{cellsX} * cellsY;
    const Wide vertexBytes = Wide{frames} * verticesPerFrame * Wide{sizeof(MeshVertex)};
    const Wide facetBytes = Wide{frames} * facetsPerFrame * Wide{sizeof(MeshFacet)};

    waveMesh.cellsX = cellsX;
    waveMesh.cellsY = cellsY;
    waveMesh.frameCount = frames;
    const bool countsFit = fitsCount(verticesPerFrame) && fitsCount(facetsPerFrame);
    waveMesh.verticesPerFrame = countsFit ? static_cast<std::int32_t>(verticesPerFrame) : 0;
    waveMesh.facetsPerFrame = countsFit ? static_cast<std::int32_t>(facetsPerFrame) : 0;

    waveMesh.vertices = static_cast<MeshVertex*>(requestBytes(vertexBytes));
    waveMesh.facets = static_cast<MeshFacet*>(requestBytes(facetBytes));
    if (cellsX <= 0 || cellsY <= 0 || frames <= 0 || !countsFit || waveMesh.vertices == nullptr ||
        waveMesh.facets == nullptr) {
        pcPrintf("Out of memory %s.\n", toDecimal(vertexBytes).c_str());
        wkQuit();
    }

    const std::size_t vertexCount = static_cast<std::size_t>(waveMesh.verticesPerFrame);
    const std::size_t facetCount = static_cast<std::size_t>(waveMesh.facetsPerFrame);
    for (std::int32_t f = 0; f < frames; ++f) {
        const std::size_t frameBase = static_cast<std::size_t>(f) * vertexCount;
        // Each record depends only on its frame, column and row (and a facet on vertices of its
        // frame, all computed first), so the records are filled row by row, in memory order.
        for (std::int32_t j = 0; j <= cellsY; ++j) {
            for (std::int32_t i = 0; i <= cellsX; ++i) {
                if ((i & BREAK_CHECK_MASK) == 0) {
                    pcCheckBreak();
                }
                computeVertex(vertexAt(frameBase, i, j), f, i, j);
            }
        }
        MeshFacet* frameFacets = waveMesh.facets + static_cast<std::size_t>(f) * facetCount;
        for (std::int32_t j = 0; j < cellsY; ++j) {
            for (std::int32_t i = 0; i < cellsX; ++i) {
                if ((i & BREAK_CHECK_MASK) == 0) {
                    pcCheckBreak();
                }
                computeFacet(frameFacets[static_cast<std::size_t>(j) * cellsX + i], frameBase, i,
                             j);
            }
        }
    }
}
