// The binding's colour-index pipeline (mesa_index_program.cpp). OSMesa renders RGBA only, so a
// colour-index context draws with a vertex program of its own that lights each vertex by OpenGL
// 1.1's colour-index rule and puts the index in the red channel, which the library clips,
// shades, interpolates and depth-tests like a colour; the store's fragment stage keeps it
// unclamped (the float store) or rounded and masked (the 8-bit store). The material's colour
// indexes and the current index, which GLSL cannot see, come as generic vertex attributes from
// the wrapped glMaterial* and glIndex* calls (mesa_gl_index.cpp).
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct MesaContext;

// The lights the program lights with: OpenGL's GL_LIGHT0 to GL_LIGHT7.
constexpr int MESA_INDEX_LIGHTS = 8;

// The switches a variant of the vertex program is compiled for, read from the library as one
// key: 0 unlit, else MESA_KEY_LIT with the bits below.
constexpr std::uint32_t MESA_KEY_LIT = 1u;
constexpr std::uint32_t MESA_KEY_NORMALIZE = 1u << 1;
constexpr std::uint32_t MESA_KEY_RESCALE = 1u << 2; // only without MESA_KEY_NORMALIZE
constexpr std::uint32_t MESA_KEY_LOCAL_VIEWER = 1u << 3;
constexpr std::uint32_t MESA_KEY_TWO_SIDE = 1u << 4;
// Light i's three bits from bit 5 + 3i: on, positional, a spotlight (positional only).
constexpr int MESA_KEY_LIGHT_SHIFT = 5;
constexpr std::uint32_t MESA_KEY_LIGHT_ON = 1u;
constexpr std::uint32_t MESA_KEY_POSITIONAL = 2u;
constexpr std::uint32_t MESA_KEY_SPOT = 4u;
// Drawn into the 8-bit store: the fragment stage rounds and masks the index itself.
constexpr std::uint32_t MESA_KEY_BYTE_STORE = 1u << 29;

// At every make current of a colour-index context, after binding: colours unclamped, the program
// built at the first call and in use. False, with a message, when the library refuses the program.
bool mesaIndexMakeCurrent(MesaContext* ctx);
// In a colour-index context, wherever the fragment stage is put in place (mesaChooseStage): the
// variant for the library's lighting switches and the store bound in use, compiled at its first
// use. A variant the library refuses is reported once and draws nothing.
void mesaIndexChooseVariant(MesaContext* ctx);
// A test seam: while set, every variant whose key it accepts is built from a vertex program the
// library cannot compile, which takes the refusal path.
extern bool (*mesaIndexRefuses)(std::uint32_t key);
