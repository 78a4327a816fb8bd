#!/usr/bin/env python3
"""Works out a few vertices and facet normals of the 5 x 3 mesh of 4 frames (wave height 0.2) in
exact arithmetic, apart from wave/mesh.cpp: mpmath at 60 digits, rounded to float (to nearest,
ties to even) only where the mesh's arithmetic rounds -- u, v, d, the facets' edge vectors and
every stored value. Prints the rows of the table in tests/wave/mesh_test.cpp
(MeshTest.SmallMeshHoldsTheExactlyRoundedValues), and how far each value lies from a float's
rounding edge: a double computation is off by about 1e-8 of a float's unit, so a value further
than that comes out of it bit for bit. Needs python3-mpmath; the tests do not run it.

    tests/wave/mesh_reference.py
"""
from mpmath import cos, floor, ldexp, log, mp, mpf, sin, sqrt

mp.dps = 60
X, Y, F, HEIGHT = 5, 3, 4, 0.2
VERTICES = [(0, 4, 0), (1, 2, 1), (1, 3, 2), (3, 5, 1), (2, 1, 3)]
FACETS = [(0, 2, 1), (1, 3, 2), (3, 0, 0)]
TWO_PI = mpf(6.283185307179586)
PI = mpf(3.141592653589793)
closest = [mpf(1)]  # the smallest distance from a rounding edge, in units of the float's last place


def f32(x, track=False):
    x = mpf(x)
    if x == 0:
        return mpf(0)
    e = int(floor(log(abs(x), 2)))
    while ldexp(1, e) > abs(x):
        e -= 1
    while ldexp(1, e + 1) <= abs(x):
        e += 1
    unit = ldexp(1, e - 23)
    q = abs(x) / unit
    n = int(floor(q))
    fraction = q - n
    if track and fraction != mpf(0.5):  # a tie is exact in double too
        closest[0] = min(closest[0], abs(fraction - mpf(0.5)))
    if fraction > 0.5 or (fraction == 0.5 and n % 2 == 1):
        n += 1
    return (n if x > 0 else -n) * unit


def vertex(f, i, j):
    a = f32(HEIGHT)
    u, v = f32(mpf(i) / X), f32(mpf(j) / Y)
    d = f32(sqrt(u * u + v * v)) or f32(mpf("0.0001"))
    phase = (TWO_PI / F) * f + TWO_PI * d
    position = [f32(u - 0.5, True), f32(v - 0.5, True), f32((a - a * d) * cos(phase), True)]
    slope = ((1 - d) * 2 * PI) * sin(phase) + cos(phase)
    nx, ny = -(a / d) * u * slope, -(a / d) * v * slope
    s = 1 / sqrt(nx * nx + ny * ny + 1)
    return position, [f32(nx * s, True), f32(ny * s, True), f32(-s, True)]


def facet(f, i, j):
    p, q, r = vertex(f, i, j)[0], vertex(f, i, j + 1)[0], vertex(f, i + 1, j + 1)[0]
    a = [f32(q[k] - p[k]) for k in range(3)]
    b = [f32(r[k] - q[k]) for k in range(3)]
    n = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
    length = sqrt(sum(c * c for c in n))
    return [f32(c / length, True) for c in n]


def literal(value):
    mantissa, exponent = float(value).hex().split("p")
    return mantissa.rstrip("0").rstrip(".") + "p" + exponent + "f"


def literals(values):
    return "{" + ", ".join(literal(c) for c in values) + "}"


for f, i, j in VERTICES:
    position, normal = vertex(f, i, j)
    print(f"{{{f}, {i}, {j}, {literals(position)}, {literals(normal)}}},")
for f, i, j in FACETS:
    print(f"{{{f}, {i}, {j}, {literals(facet(f, i, j))}}},")
print(f"// closest to a rounding edge: {float(closest[0]):.3g} of a unit in the last place")
