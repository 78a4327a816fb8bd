// The wrapped state-setting entry points (mesa_state_calls.h): each notes on the current
// context that state has changed since the last update, then calls OSMesa's own.
#include "vgadriver/mesa/mesa_state_calls.h"

#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store_kind.h"

#include <type_traits>

#define MESA_WRAP_DEFINITION(name, parameters, arguments)                                          \
    void __wrap_##name parameters {                                                                \
        mesaNoteStateChange();                                                                     \
        __real_##name arguments;                                                                   \
    }

namespace {

// The program in use as the program set it: the binding's own fragment program of an RGB
// context's 8-bit store is not the program's.
template <typename T> void mesaAnswerAsSet(GLenum pname, T* params) {
    const MesaContext* ctx = mesaCurrent;
    if (pname != GL_CURRENT_PROGRAM || ctx == nullptr || !ctx->visual.rgbMode) {
        return;
    }
    if constexpr (std::is_same_v<T, GLboolean>) {
        *params = ctx->programsOwnProgram != 0 ? GL_TRUE : GL_FALSE;
    } else {
        *params = static_cast<T>(ctx->programsOwnProgram);
    }
}

} // namespace

#define MESA_FLOAT_STORE_DEFINITION(name, parameters, arguments)                                   \
    void __wrap_##name parameters {                                                                \
        mesaLeaveByteStore();                                                                      \
        __real_##name arguments;                                                                   \
    }

#define MESA_DRAW_DEFINITION(name, parameters, arguments)                                          \
    void __wrap_##name parameters {                                                                \
        mesaBeforeDrawing();                                                                       \
        __real_##name arguments;                                                                   \
    }

extern "C" {
MESA_STATE_CALLS(MESA_WRAP_DEFINITION)
MESA_FLOAT_STORE_CALLS(MESA_FLOAT_STORE_DEFINITION)
MESA_DRAW_CALLS(MESA_DRAW_DEFINITION)

void __wrap_glUseProgram(GLuint program) {
    mesaNoteStateChange();
    __real_glUseProgram(program);
    if (mesaCurrent != nullptr) {
        mesaCurrent->programsOwnProgram = program;
        mesaCurrent->fragmentInUse = 0;
    }
}

void __wrap_glActiveTexture(GLenum texture) {
    mesaNoteStateChange();
    __real_glActiveTexture(texture);
    if (mesaCurrent != nullptr && texture != GL_TEXTURE0) {
        mesaCurrent->otherTextureUnits = true;
    }
}

void __wrap_glAccum(GLenum op, GLfloat value) {
    if (mesaCurrent != nullptr) {
        mesaCurrent->accumulationUsed = true;
    }
    mesaLeaveByteStore();
    __real_glAccum(op, value);
}

GLint __wrap_glRenderMode(GLenum mode) {
    if (mode != GL_RENDER) {
        mesaLeaveByteStore();
    }
    mesaNoteStateChange();
    return __real_glRenderMode(mode);
}

void __wrap_glGetIntegerv(GLenum pname, GLint* params) {
    __real_glGetIntegerv(pname, params);
    mesaAnswerAsSet(pname, params);
}

void __wrap_glGetFloatv(GLenum pname, GLfloat* params) {
    __real_glGetFloatv(pname, params);
    mesaAnswerAsSet(pname, params);
}

void __wrap_glGetDoublev(GLenum pname, GLdouble* params) {
    __real_glGetDoublev(pname, params);
    mesaAnswerAsSet(pname, params);
}

void __wrap_glGetBooleanv(GLenum pname, GLboolean* params) {
    __real_glGetBooleanv(pname, params);
    mesaAnswerAsSet(pname, params);
}

// Inside a list being compiled the binding's changes of program would be compiled, not made,
// and its record of the program in use would go wrong: the float store, whose drawing needs
// none, from before the list on.
void __wrap_glNewList(GLuint list, GLenum mode) {
    mesaLeaveByteStore();
    __real_glNewList(list, mode);
}
}

void mesaNoteStateChange() {
    if (mesaCurrent != nullptr) {
        mesaCurrent->stateChangedSinceUpdate = true;
        mesaCurrent->fragmentStale = true;
    }
}

void mesaBeforeDrawing() {
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd) {
        return;
    }
    if (ctx->frameBuffer != nullptr) {
        ctx->frameBuffer->ancillaryUsed = true;
    }
    if (ctx->fragmentStale) {
        mesaChooseFragmentStage(ctx);
    }
}
