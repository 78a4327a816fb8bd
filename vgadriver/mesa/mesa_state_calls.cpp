// The wrapped state-setting entry points (mesa_state_calls.h): each notes on the current
// context that state has changed since the last update, then calls OSMesa's own.
#include "vgadriver/mesa/mesa_state_calls.h"

#include "vgadriver/mesa/mesa_call_log.h"
#include "vgadriver/mesa/mesa_frame_record.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store_kind.h"

#include <type_traits>

// Wrappers stand between the program and OSMesa: they do the binding's bookkeeping on mesaCurrent,
// then pass the call on with its arguments unchanged. Macros build the regular wrappers from the
// header's lists, and calls with special needs are written out. State changes only raise flags:
// mesaBeforeDrawing acts on them at the next draw, so ten state calls before one glRectf cost one
// choice of fragment stage. In a state wrapper prior has to run first, because it reads the value
// that the real call is about to replace.
#define MESA_WRAP_DEFINITION(name, parameters, arguments, prior)                                   \
    void __wrap_##name parameters {                                                                \
        prior;                                                                                     \
        mesaNoteStateChange();                                                                     \
        mesaLogger<mesaLoggedCount(#name)>(MESA_CALL_##name) arguments;                            \
        __real_##name arguments;                                                                   \
    }

namespace {

// A query's answer as the program set things: its own program, not the binding's fragment
// program of an RGB context's 8-bit store nor a colour-index context's vertex program (whose
// variants differ between the stores).
template <typename T> void mesaAnswerAsSet(GLenum pname, T* params) {
    const MesaContext* ctx = mesaCurrent;
    // Without a current context no program is kept to report, so whatever the library's query left
    // in params stands.
    if (ctx == nullptr) {
        return;
    }
    // Converts the unsigned program name to the query's type. GLboolean needs its own branch
    // because a plain cast to eight bits would turn program 256 into 0, which reads as GL_FALSE.
    const auto answer = [params](GLuint value) {
        if constexpr (std::is_same_v<T, GLboolean>) {
            *params = value != 0 ? GL_TRUE : GL_FALSE;
        } else {
            *params = static_cast<T>(value);
        }
    };
    // The other names keep the library's answer. This one overwrites it, so the function has to
    // run after the real query: with the binding's program installed over glUseProgram(0), the
    // library's answer is replaced by 0.
    if (pname == GL_CURRENT_PROGRAM) {
        answer(ctx->programsOwnProgram);
    }
}

} // namespace

// The move comes before the real call, so that the call reads or draws on pixels already in the
// float store. Nothing is logged and no state change is noted, since these calls set no state that
// the fragment stage depends on.
#define MESA_FLOAT_STORE_DEFINITION(name, parameters, arguments)                                   \
    void __wrap_##name parameters {                                                                \
        mesaLeaveByteStore();                                                                      \
        __real_##name arguments;                                                                   \
    }

// The test is settled at compile time from the entry point's name, so a logged call such as one of
// the glRect forms carries no trace of it. The order matters: an unrecordable call is dealt with
// first, then the stage is chosen for the state that results, and the call itself is logged only
// after mesaBeforeDrawing has done its recording work.
#define MESA_DRAW_DEFINITION(name, parameters, arguments)                                          \
    void __wrap_##name parameters {                                                                \
        if constexpr (mesaLoggedCount(#name) == MESA_NOT_LOGGED) {                                 \
            mesaBeforeUnrecordable(); /* arrays and evaluators are not logged */                   \
        }                                                                                          \
        mesaBeforeDrawing();                                                                       \
        mesaLogger<mesaLoggedCount(#name)>(MESA_CALL_##name) arguments;                            \
        __real_##name arguments;                                                                   \
    }

extern "C" {
// These expand to one function for each entry, so a name may stand in only one of the lists, and a
// function written out below in none of them, or it would be defined twice. C linkage is needed
// because the linker's --wrap looks for the plain name __wrap_glEnable, not a C++ mangled one.
MESA_STATE_CALLS(MESA_WRAP_DEFINITION)
MESA_FLOAT_STORE_CALLS(MESA_FLOAT_STORE_DEFINITION)
MESA_DRAW_CALLS(MESA_DRAW_DEFINITION)

void __wrap_glUseProgram(GLuint program) {
    // Program 0 goes back to fixed-function drawing, which the 8-bit store's fragment programs can
    // stand in for, so it gives no reason to leave that store.
    if (program != 0) {
        mesaLeaveByteStore(); // the program's own program: the float store, from before the call
    }
    // Marks the fragment stage stale, so that after glUseProgram(0) the next draw can put the
    // binding's own program back in place.
    mesaNoteStateChange();
    __real_glUseProgram(program);
    if (mesaCurrent != nullptr) {
        mesaCurrent->programsOwnProgram = program;
        // The real call has just displaced whatever program the binding had installed. Keeping the
        // old name here would claim that it is still in use.
        mesaCurrent->fragmentInUse = 0;
    }
}

void __wrap_glActiveTexture(GLenum texture) {
    if (texture != GL_TEXTURE0) {
        mesaLeaveByteStore(); // the other units' state is not reproduced, nor recorded
    }
    // Noted for unit 0 as well, since going back to it changes which unit later texture calls act
    // on.
    mesaNoteStateChange();
    __real_glActiveTexture(texture);
    // The flag is a latch: selecting GL_TEXTURE1 and then GL_TEXTURE0 leaves it true, because the
    // state set on the other unit outlives the switch back.
    if (mesaCurrent != nullptr && texture != GL_TEXTURE0) {
        mesaCurrent->otherTextureUnits = true;
    }
}

void __wrap_glAccum(GLenum op, GLfloat value) {
    // Set for every op and before the move, so the flag already stands when mesaLeaveByteStore
    // runs and the accumulation buffer used from here on is the float store's.
    if (mesaCurrent != nullptr) {
        mesaCurrent->accumulationUsed = true;
    }
    mesaLeaveByteStore();
    __real_glAccum(op, value);
}

GLint __wrap_glRenderMode(GLenum mode) {
    // Going back to GL_RENDER needs no move, because ordinary drawing is what the 8-bit store is
    // for.
    if (mode != GL_RENDER) {
        mesaLeaveByteStore();
    }
    mesaNoteStateChange();
    // The result has to be handed back: on leaving selection or feedback it is the program's only
    // report of how many hits or values were written.
    return __real_glRenderMode(mode);
}

void __wrap_glNewList(GLuint list, GLenum mode) {
    // OpenGL refuses glNewList between glBegin and glEnd and opens no list, so the frame may stay
    // where it is. The real call is still made, so that the library raises the error.
    if (mesaCurrent != nullptr && !mesaCurrent->insideBeginEnd) {
        mesaLeaveByteStore();
    }
    __real_glNewList(list, mode);
}

void __wrap_glGetIntegerv(GLenum pname, GLint* params) {
    // The log hears of the query before the library answers it. The four typed queries share this
    // order: log, real query, then the correction of the current program.
    mesaLogQuery(pname);
    __real_glGetIntegerv(pname, params);
    mesaAnswerAsSet(pname, params);
}

void __wrap_glGetFloatv(GLenum pname, GLfloat* params) {
    mesaLogQuery(pname);
    __real_glGetFloatv(pname, params);
    // Program 3 is reported as 3.0f, by the numeric cast in mesaAnswerAsSet.
    mesaAnswerAsSet(pname, params);
}

void __wrap_glGetDoublev(GLenum pname, GLdouble* params) {
    mesaLogQuery(pname);
    __real_glGetDoublev(pname, params);
    mesaAnswerAsSet(pname, params);
}

void __wrap_glGetBooleanv(GLenum pname, GLboolean* params) {
    mesaLogQuery(pname);
    __real_glGetBooleanv(pname, params);
    // Here the answer says only whether the program has set a program of its own: GL_TRUE for any
    // name but 0.
    mesaAnswerAsSet(pname, params);
}

GLenum __wrap_glGetError() {
    MesaContext* ctx = mesaCurrent;
    // An error held across a replay is older than anything the library has now, so it is reported
    // first. With GL_INVALID_ENUM held, the first call returns it and the next one asks the
    // library.
    if (ctx != nullptr && ctx->heldError != GL_NO_ERROR) {
        const GLenum held = ctx->heldError;
        // Cleared before returning, so that the held error is reported once, as OpenGL does with
        // its own error flag.
        ctx->heldError = GL_NO_ERROR;
        __real_glGetError(); // the held error came first; later ones are dropped, as OpenGL does
        return held;
    }
    return __real_glGetError();
}
}

void mesaNoteStateChange() {
    // A state call made with no current context has nothing to mark, and its wrapper still passes
    // it on to OSMesa.
    if (mesaCurrent != nullptr) {
        // Two flags, because two readers take them at different times: mesaStateUpdate looks at
        // this one when the library updates its state, and mesaBeforeDrawing looks at the next one
        // before a draw.
        mesaCurrent->stateChangedSinceUpdate = true;
        mesaCurrent->fragmentStale = true;
    }
}

void mesaBeforeDrawing() {
    MesaContext* ctx = mesaCurrent;
    // Between glBegin and glEnd the program in use may not be changed, so the stage cannot be
    // chosen there. The one in place when the primitive began stays.
    if (ctx == nullptr || ctx->insideBeginEnd) {
        return;
    }
    if (ctx->frameBuffer != nullptr) {
        // Set before the stage is chosen, so that a change of store kind made by that choice
        // already finds depth and stencil marked as in use.
        ctx->frameBuffer->ancillaryUsed = true;
    }
    // With no state change since the last choice the program in place still fits, and a run of
    // draws skips the work.
    if (ctx->fragmentStale) {
        mesaChooseFragmentStage(ctx);
    }
    // Runs for each draw outside glBegin, stale stage or not, and after the choice, so that the
    // record is made with the frame already in the store it will be drawn in.
    mesaRecordBeforeDrawing(ctx);
}
