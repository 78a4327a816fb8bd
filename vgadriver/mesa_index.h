// The binding's colour-index pipeline. OSMesa renders RGBA only, so a colour-index context draws
// with a vertex program of its own that lights each vertex by OpenGL 1.1's colour-index rule
// and writes the index, unclamped, into the red channel of the float store; the library clips,
// shades flat or smooth, interpolates and depth-tests it like a colour. At the colour clear the
// drawn pixels' indices are rounded, masked to the index bits and handed to putIndexSpan.
//
// The material's colour indexes and the current index are invisible to GLSL: the wrapped
// glMaterial* and glIndex* calls (mesa_index_calls.cpp) pass them on as generic vertex
// attributes. Everything else the program reads is the library's own built-in state.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct MesaContext;

// The lights the program lights with: OpenGL's GL_LIGHT0 to GL_LIGHT7.
constexpr int MESA_INDEX_LIGHTS = 8;

// The switches read from the library at glBegin, as last handed to the program.
struct MesaIndexSwitches {
    GLint lighting;
    GLint lightOn[MESA_INDEX_LIGHTS];
    GLint normalRule; // 0 as transformed, 1 GL_NORMALIZE, 2 GL_RESCALE_NORMAL
    GLint localViewer;
    GLint twoSide;
};

// One context's vertex program; all zero until the context is first made current.
struct MesaIndexProgram {
    GLuint program;
    GLint lighting; // uniform locations
    GLint lightOn;
    GLint normalRule;
    GLint localViewer;
    MesaIndexSwitches set;
};

// Generic vertex attributes of the program; 0 would be the vertex itself.
constexpr GLuint MESA_FRONT_INDEXES = 1; // ambient, diffuse and specular index of each face
constexpr GLuint MESA_BACK_INDEXES = 2;
constexpr GLuint MESA_CURRENT_INDEX = 3; // glIndex, used unlit

// At every make current of a colour-index context, after binding: colours unclamped, the program
// built at the first call and in use. False, with a message, when the library refuses the program.
bool mesaIndexMakeCurrent(MesaContext* ctx);
// At glBegin in a colour-index context: the lighting switches of the library to the program.
void mesaIndexBegin(MesaContext* ctx);
// At a colour clear of a colour-index context: every row's drawn pixels to putIndexSpan.
void mesaIndexFeed(MesaContext* ctx);
// An index as the library holds it (a float) as it is stored into a colour-index buffer:
// rounded to the nearest integer, masked to the index bits. Not finite gives 0.
std::uint32_t mesaIndexValue(float index, int indexBits);
