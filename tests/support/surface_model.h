// An independent model of the picture the wave program should show, for the end-to-end tests:
// the wave's heights, the viewing transform and the 90-degree frustum worked out by hand, and
// the grid's cells rasterised at pixel centres with or without a depth test.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace surface {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

struct Params {
    int cellsX = 10;
    int cellsY = 10;
    int frames = 10;
    int frame = 2;
    double wave = 0.2;
    int checker = 2;
    double turnDegrees = 0.0; // accumulated auto-rotation about the model's z axis
    bool depthTest = true;
};

using Vec3 = std::array<double, 3>;

// Model position of grid vertex (i, j) of a frame: the sheet from -0.5 to 0.5 with the damped
// circular wave around the corner (0, 0).
inline Vec3 gridPoint(const Params& p, int i, int j) {
    const float u = static_cast<float>(i) / static_cast<float>(p.cellsX);
    const float v = static_cast<float>(j) / static_cast<float>(p.cellsY);
    float d = std::sqrt(u * u + v * v);
    if (d == 0.0f) {
        d = 0.0001f;
    }
    const double twoPi = 2.0 * std::numbers::pi;
    const double phase = twoPi / p.frames * p.frame + twoPi * d;
    const double a = static_cast<float>(p.wave);
    return {u - 0.5, v - 0.5, (a - a * d) * std::cos(phase)};
}

inline Vec3 rotateX(const Vec3& q, double degrees) {
    const double c = std::cos(degrees * std::numbers::pi / 180.0),
                 s = std::sin(degrees * std::numbers::pi / 180.0);
    return {q[0], c * q[1] - s * q[2], s * q[1] + c * q[2]};
}

inline Vec3 rotateZ(const Vec3& q, double degrees) {
    const double c = std::cos(degrees * std::numbers::pi / 180.0),
                 s = std::sin(degrees * std::numbers::pi / 180.0);
    return {c * q[0] - s * q[1], s * q[0] + c * q[1], q[2]};
}

// Eye coordinates: translate(0, 0.4, -1.8) scale(2) rotX(-35) rotZ(35) rotZ(turn) applied to q.
inline Vec3 toEye(const Params& p, const Vec3& q) {
    const Vec3 r = rotateX(rotateZ(rotateZ(q, p.turnDegrees), 35.0), -35.0);
    return {2.0 * r[0], 0.4 + 2.0 * r[1], -1.8 + 2.0 * r[2]};
}

// Window position (x right, y up, in pixels) and depth 0..1 through the frustum
// (-0.5, 0.5, -0.5, 0.5, 0.5, 10) and the 320 x 200 viewport.
inline Vec3 toWindow(const Vec3& e) {
    const double n = 0.5, f = 10.0;
    const double w = -e[2];
    const double xn = (2.0 * n / 1.0) * e[0] / w;
    const double yn = (2.0 * n / 1.0) * e[1] / w;
    const double zn = (-(f + n) / (f - n) * e[2] - 2.0 * f * n / (f - n)) / w;
    return {(xn + 1.0) * WIDTH / 2.0, (yn + 1.0) * HEIGHT / 2.0, (zn + 1.0) / 2.0};
}

// Red in RGB mode when the checker classes of column and row differ.
inline bool cellIsRed(const Params& p, int i, int j) {
    return (i / p.checker) % 2 != (j / p.checker) % 2;
}

// The cell (j * cellsX + i) seen at each pixel, rows top first as in frame memory; -1 where
// the background shows.
inline std::vector<int> predictCells(const Params& p) {
    std::vector<int> cell(WIDTH * HEIGHT, -1);
    std::vector<double> depth(WIDTH * HEIGHT, 2.0);
    auto window = [&](int i, int j) { return toWindow(toEye(p, gridPoint(p, i, j))); };
    auto fill = [&](const Vec3& a, const Vec3& b, const Vec3& c, int id) {
        const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (area == 0.0) {
            return;
        }
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a[0], b[0], c[0]}))));
        const int x1 =
            std::min(WIDTH - 1, static_cast<int>(std::ceil(std::max({a[0], b[0], c[0]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a[1], b[1], c[1]}))));
        const int y1 =
            std::min(HEIGHT - 1, static_cast<int>(std::ceil(std::max({a[1], b[1], c[1]}))));
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) {
                const double px = x + 0.5, py = y + 0.5;
                const double wa = ((b[0] - px) * (c[1] - py) - (b[1] - py) * (c[0] - px)) / area;
                const double wb = ((c[0] - px) * (a[1] - py) - (c[1] - py) * (a[0] - px)) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < 0.0 || wb < 0.0 || wc < 0.0) {
                    continue;
                }
                const double z = wa * a[2] + wb * b[2] + wc * c[2];
                const int k = (HEIGHT - 1 - y) * WIDTH + x;
                if (!p.depthTest || z < depth[k]) {
                    depth[k] = z;
                    cell[k] = id;
                }
            }
        }
    };
    // Drawing order of the program: column by column, each column by rows.
    for (int i = 0; i < p.cellsX; i++) {
        for (int j = 0; j < p.cellsY; j++) {
            const Vec3 v0 = window(i, j), v1 = window(i + 1, j);
            const Vec3 v2 = window(i, j + 1), v3 = window(i + 1, j + 1);
            fill(v0, v1, v3, j * p.cellsX + i);
            fill(v0, v3, v2, j * p.cellsX + i);
        }
    }
    return cell;
}

} // namespace surface
