// The binding's GLSL programs (mesa_programs.h).
#include "vgadriver/mesa/mesa_programs.h"

namespace {

// Returns a shader the caller must delete, or 0 once the refusal has been told and the failed
// shader deleted.
GLuint mesaCompile(GLenum kind, const char* source, MesaRefusal refusal) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) {
        return shader;
    }
    if (refusal != nullptr) {
        // Read before the shader is deleted, as its log goes with it; a log longer than the array
        // is cut to 255 characters.
        char log[256] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        refusal(kind == GL_VERTEX_SHADER ? "vertex program" : "fragment program", log);
    }
    glDeleteShader(shader);
    return 0;
}

} // namespace

GLuint mesaBuildProgram(const char* vertexSource, const char* fragmentSource, MesaRefusal refusal) {
    const GLuint vertex =
        vertexSource != nullptr ? mesaCompile(GL_VERTEX_SHADER, vertexSource, refusal) : 0;
    // A vertex of 0 means either no source or a failed compile; only the first goes on to the
    // fragment shader, so one build reports at most one refusal.
    const GLuint fragment = vertex != 0 || vertexSource == nullptr
                                ? mesaCompile(GL_FRAGMENT_SHADER, fragmentSource, refusal)
                                : 0;
    if (fragment == 0) {
        // The vertex name may be 0 here, which OpenGL silently ignores.
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    if (vertex != 0) {
        glAttachShader(program, vertex);
    }
    glAttachShader(program, fragment);
    // Attribute locations take effect at the link, so they must be set before it; names a shader
    // does not declare do no harm.
    glBindAttribLocation(program, MESA_FRONT_INDEXES, "frontIndexes");
    glBindAttribLocation(program, MESA_BACK_INDEXES, "backIndexes");
    glBindAttribLocation(program, MESA_CURRENT_INDEX, "currentIndex");
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go with the program, so deleting the
    // program is enough from here on.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) {
        return program;
    }
    if (refusal != nullptr) {
        char log[256] = "";
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        refusal("program link", log);
    }
    glDeleteProgram(program);
    return 0;
}

GLuint mesaProgramFor(const MesaContext* ctx, MesaPrograms& programs, std::uint32_t key,
                      GLuint inUse, MesaBuild build) {
    for (int k = 0; k < programs.count; ++k) {
        if (programs.kept[k].key == key) {
            return programs.kept[k].program;
        }
    }
    const GLuint program = build(ctx, key);
    int slot = programs.count;
    if (slot < MESA_PROGRAMS_KEPT) {
        ++programs.count;
    } else {
        // With all 32 slots taken, oldest 31 and its program in use, oldest wraps to 0; slot 0 is
        // replaced and oldest becomes 1.
        if (programs.kept[programs.oldest].program == inUse) {
            programs.oldest = (programs.oldest + 1) % MESA_PROGRAMS_KEPT;
        }
        slot = programs.oldest;
        programs.oldest = (programs.oldest + 1) % MESA_PROGRAMS_KEPT;
        glDeleteProgram(programs.kept[slot].program);
    }
    programs.kept[slot] = MesaProgram{key, program};
    return program;
}
