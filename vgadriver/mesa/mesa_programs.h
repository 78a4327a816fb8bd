// The binding's GLSL programs (mesa_programs.cpp): linked from their sources, and kept a context
// by key, each built at its first use.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct MesaContext;

// Generic vertex attributes of the colour-index vertex program (mesa_index.h), bound in every
// program the binding links; 0 would be the vertex itself.
constexpr GLuint MESA_FRONT_INDEXES = 1; // ambient, diffuse and specular index of each face
constexpr GLuint MESA_BACK_INDEXES = 2;
constexpr GLuint MESA_CURRENT_INDEX = 3; // glIndex, used unlit

// Programs a context keeps of each kind; beyond that the oldest not in use makes way.
constexpr int MESA_PROGRAMS_KEPT = 32;

struct MesaProgram {
    std::uint32_t key;
    GLuint program; // 0: the library refused it, kept so that it is not built again
};

// One kind of a context's programs; all zero to start.
struct MesaPrograms {
    MesaProgram kept[MESA_PROGRAMS_KEPT];
    int count;
    int oldest; // the slot replaced next once every slot is taken
};

// Told what the library refused ("vertex program", "fragment program", "program link") and the
// first line of its log.
using MesaRefusal = void (*)(const char* what, const char* log);
using MesaBuild = GLuint (*)(const MesaContext* ctx, std::uint32_t key);

// A program linked from a vertex and a fragment shader (no vertex source: the library's fixed
// vertex stage); 0 when the library refuses it, told to refusal if there is one.
GLuint mesaBuildProgram(const char* vertexSource, const char* fragmentSource, MesaRefusal refusal);
// The program kept for a key, or the one build makes for it, kept (0 included). The program in
// use (inUse) never makes way: a name the binding holds stays a program.
GLuint mesaProgramFor(const MesaContext* ctx, MesaPrograms& programs, std::uint32_t key,
                      GLuint inUse, MesaBuild build);
