// The fragment programs of the 8-bit store (mesa_fragment.cpp). An RGB context draws into an
// 8-bit RGBA store through a program of the binding's that reproduces OpenGL 1.1's
// fixed-function fragment stage for the state in force (the primary colour, the texture
// environment of unit 0 for 1D and 2D textures of every base format, fog) and then floors each
// component to k/255, so that the store's conversion, which rounds, keeps the components the
// float store's truncation would give; alpha 1 marks the pixel drawn. The fixed vertex stage
// is kept. State the program does not reproduce (mesaFragmentKey says which) is drawn in the
// float store instead.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct MesaContext;

// A state key: texture target (0 none, 1 1D, 2 2D) in bits 0-1, base format (alpha, luminance,
// luminance-alpha, intensity, RGB, RGBA) in bits 2-4, environment mode (replace, modulate, decal,
// blend) in bits 5-6, fog mode (0 off, 1 linear, 2 exp, 3 exp2) in bits 7-8.
using MesaFragmentKey = std::uint32_t;
constexpr MesaFragmentKey MESA_FRAGMENT_UNCOVERED = ~0u;

// The key of the current state of an RGB context, or MESA_FRAGMENT_UNCOVERED when the 8-bit
// store cannot reproduce it: a visual with alpha bits or scales other than 255; blending,
// logical operations, alpha test, a partial colour write mask, smoothed points, lines or
// polygons, the colour sum or separate specular colour, a program of the program's own, a
// texture unit other than 0 in use, a 3D, cube-map or rectangle texture, a mipmap filter, a
// depth comparison, a level range other than the default, an environment mode beyond OpenGL
// 1.1's four.
MesaFragmentKey mesaFragmentKey(const MesaContext* ctx);
// Whether the per-fragment operations act as the 8-bit store's program assumes, in either kind
// of context: no program of the program's own, GL_RENDER mode, no blending, logical operation,
// alpha test or smoothing, the full colour write mask.
bool mesaFragmentOperationsPlain(const MesaContext* ctx);
// The program for a key from the context's programs, built at its first use; 0 when the library
// refuses it.
GLuint mesaFragmentProgramFor(MesaContext* ctx, MesaFragmentKey key);
