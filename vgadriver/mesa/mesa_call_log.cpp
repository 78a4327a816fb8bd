// The frame record's log of calls (mesa_call_log.h): the wrapped vertex data and GLU matrix
// calls, and the replay of a log into the float store.
#include "vgadriver/mesa/mesa_call_log.h"

#include "vgadriver/mesa/mesa_frame_record.h"
#include "vgadriver/mesa/mesa_store_kind.h"

extern "C" {
// The replay hands the glIndex and glMaterial wrappers to mesaReplayCall, which derives the layout
// of a log entry from their parameter types. A declaration whose types differ from what the
// wrapper logs would make the replay read the wrong number of bytes.
void __wrap_glIndexd(GLdouble c);
void __wrap_glIndexf(GLfloat c);
void __wrap_glIndexi(GLint c);
void __wrap_glIndexs(GLshort c);
void __wrap_glIndexub(GLubyte c);
void __wrap_glIndexdv(const GLdouble* c);
void __wrap_glIndexfv(const GLfloat* c);
void __wrap_glIndexiv(const GLint* c);
void __wrap_glIndexsv(const GLshort* c);
void __wrap_glIndexubv(const GLubyte* c);
void __wrap_glMaterialf(GLenum face, GLenum pname, GLfloat param);
void __wrap_glMateriali(GLenum face, GLenum pname, GLint param);
void __wrap_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
void __wrap_glMaterialiv(GLenum face, GLenum pname, const GLint* params);

// Logs first and calls the library second: when the log cannot keep the entry, mesaLogLost moves
// the frame to the float store, and the call then takes effect there. The count comes from the
// name at compile time, so a name ending in 3fv copies three floats and the caller's array may
// change afterwards.
#define MESA_LOGGED_DEFINITION(name, parameters, arguments)                                        \
    void __wrap_##name parameters {                                                                \
        mesaLogger<mesaLoggedCount(#name)>(MESA_CALL_##name) arguments;                            \
        __real_##name arguments;                                                                   \
    }
MESA_VERTEX_CALLS(MESA_LOGGED_DEFINITION)
MESA_GLU_CALLS(MESA_LOGGED_DEFINITION)
#undef MESA_LOGGED_DEFINITION

#define MESA_UNLOGGED_DEFINITION(name, parameters, arguments)                                      \
    void __wrap_##name parameters {                                                                \
        mesaBeforeUnloggedVertexCall();                                                            \
        __real_##name arguments;                                                                   \
    }
MESA_UNLOGGED_VERTEX_CALLS(MESA_UNLOGGED_DEFINITION)
#undef MESA_UNLOGGED_DEFINITION
}

// An array of names has no length fixed by the entry point, so glCallLists has no entry of its
// own. Each name becomes one glCallList entry instead, with the list base already added: base 1000
// and the unsigned bytes 65, 66 give lists 1065 and 1066.
void mesaBeforeListsCall(GLsizei n, GLenum type, const GLvoid* lists) {
    mesaBeforeListCall();
    MesaContext* ctx = mesaCurrent;
    // A count of zero calls no list and a negative one is an error in the library, so neither
    // leaves anything to make again.
    if (ctx == nullptr || !ctx->record.active || n <= 0 || lists == nullptr) {
        return;
    }
    // Between glBegin and glEnd: the names as the library reads them, offset by the list base
    // in force at glBegin (a query here would be refused, with an error of its own).
    const GLint base = ctx->record.listBase;
    const auto* bytes = static_cast<const unsigned char*>(lists);
    for (GLsizei k = 0; k < n; ++k) {
        GLuint name = 0;
        switch (type) {
        case GL_BYTE:
            // Signed names may lie below the base: -1 converts to 0xFFFFFFFF, and adding base 10
            // wraps round to list 9.
            name = static_cast<GLuint>(static_cast<const GLbyte*>(lists)[k]);
            break;
        case GL_UNSIGNED_BYTE:
            name = bytes[k];
            break;
        case GL_SHORT:
            name = static_cast<GLuint>(static_cast<const GLshort*>(lists)[k]);
            break;
        case GL_UNSIGNED_SHORT:
            name = static_cast<const GLushort*>(lists)[k];
            break;
        case GL_INT:
            name = static_cast<GLuint>(static_cast<const GLint*>(lists)[k]);
            break;
        case GL_UNSIGNED_INT:
            name = static_cast<const GLuint*>(lists)[k];
            break;
        case GL_FLOAT:
            // The conversion drops the fraction, so 5.7 names list 5.
            name = static_cast<GLuint>(static_cast<const GLfloat*>(lists)[k]);
            break;
        case GL_2_BYTES:
            // The first byte is the high one whatever the machine's byte order: 1, 2 is 258. The
            // unsigned factor keeps the four-byte case from overflowing a signed int when its
            // first byte is 128 or more.
            name = bytes[2 * k] * 256u + bytes[2 * k + 1];
            break;
        case GL_3_BYTES:
            name = (bytes[3 * k] * 256u + bytes[3 * k + 1]) * 256u + bytes[3 * k + 2];
            break;
        case GL_4_BYTES:
            name = ((bytes[4 * k] * 256u + bytes[4 * k + 1]) * 256u + bytes[4 * k + 2]) * 256u +
                   bytes[4 * k + 3];
            break;
        default:
            return; // refused by the library: nothing called
        }
        // The sum is a GLuint, the type glCallList takes; an argument of another size would shift
        // every later entry in the log.
        mesaLogger<1>(MESA_CALL_glCallList)(static_cast<GLuint>(base) + name);
    }
}

void mesaLogQuery(GLenum pname) {
    switch (pname) {
    case GL_CURRENT_COLOR:
    case GL_CURRENT_SECONDARY_COLOR:
    case GL_CURRENT_INDEX:
    case GL_CURRENT_NORMAL:
    case GL_CURRENT_TEXTURE_COORDS:
    case GL_CURRENT_FOG_COORD:
    case GL_EDGE_FLAG:
        // Between glBegin and glEnd the library refuses the query and takes in no values, so there
        // is no effect to repeat.
        if (mesaCurrent != nullptr && !mesaCurrent->insideBeginEnd) {
            mesaLogger<1>(MESA_CALL_glGetFloatv)(pname);
        }
        return;
    default:
        return;
    }
}

// Only the side effect of the query matters; the colour is thrown away. It goes straight to the
// library, so it leaves no entry in the log.
void mesaFlushCurrentValues() {
    GLfloat colour[4];
    __real_glGetFloatv(GL_CURRENT_COLOR, colour);
}

// Bounds what mesaPut copies from the program's pointer: too high a count would read past the
// caller's array, too low a one would lose values. The entry has room for four values either way,
// the rest being zero, so the replay needs no count.
int mesaNamedValueCount(GLenum pname) {
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_POSITION:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_FOG_COLOR:
    case GL_TEXTURE_ENV_COLOR:
    case GL_OBJECT_PLANE:
    case GL_EYE_PLANE:
        return 4;
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES:
        return 3;
    default:
        return 1;
    }
}

// Entries carry no length: each case must take exactly the bytes its call logged, or the next id
// is read from the middle of an argument. Three float arguments, for instance, make an entry of 1
// + 12 = 13 bytes. The calls reach whichever context is current, so that must be ctx.
void mesaReplayLog(MesaContext* ctx) {
    const MesaFrameRecord& record = ctx->record;
    // Both ends are fixed here, so the log must not grow or move while the loop runs.
    const unsigned char* at = record.log;
    const unsigned char* const end = record.log + record.logUsed;
    while (at < end) {
        switch (mesaTake<MesaCallId>(at)) {
// State calls only mark the fragment stage stale; it is chosen at the next draw or glBegin, so a
// run of state calls leads to one choice.
#define MESA_REPLAY_STATE(name, parameters, arguments, prior)                                      \
    case MESA_CALL_##name:                                                                         \
        mesaReplayCall<mesaLoggedCount(#name)>(__real_##name, at);                                 \
        ctx->fragmentStale = true;                                                                 \
        break;
#define MESA_REPLAY_PLAIN(name, parameters, arguments)                                             \
    case MESA_CALL_##name:                                                                         \
        mesaReplayCall<mesaLoggedCount(#name)>(__real_##name, at);                                 \
        break;
#define MESA_REPLAY_DRAW(name, parameters, arguments)                                              \
    case MESA_CALL_##name:                                                                         \
        if (ctx->fragmentStale) {                                                                  \
            mesaChooseFragmentStage(ctx);                                                          \
        }                                                                                          \
        mesaReplayCall<mesaLoggedCount(#name)>(__real_##name, at);                                 \
        break;
// These go through the binding's wrappers, so that whatever a wrapper does besides the library
// call is done again too.
#define MESA_REPLAY_WRAPPED(name)                                                                  \
    case MESA_CALL_##name:                                                                         \
        mesaReplayCall<mesaLoggedCount(#name)>(__wrap_##name, at);                                 \
        break;
            MESA_STATE_CALLS(MESA_REPLAY_STATE)
            MESA_VERTEX_CALLS(MESA_REPLAY_PLAIN)
            MESA_GLU_CALLS(MESA_REPLAY_PLAIN)
            MESA_DRAW_CALLS(MESA_REPLAY_DRAW)
            MESA_REPLAY_WRAPPED(glIndexd)
            MESA_REPLAY_WRAPPED(glIndexf)
            MESA_REPLAY_WRAPPED(glIndexi)
            MESA_REPLAY_WRAPPED(glIndexs)
            MESA_REPLAY_WRAPPED(glIndexub)
            MESA_REPLAY_WRAPPED(glIndexdv)
            MESA_REPLAY_WRAPPED(glIndexfv)
            MESA_REPLAY_WRAPPED(glIndexiv)
            MESA_REPLAY_WRAPPED(glIndexsv)
            MESA_REPLAY_WRAPPED(glIndexubv)
            MESA_REPLAY_WRAPPED(glMaterialf)
            MESA_REPLAY_WRAPPED(glMateriali)
            MESA_REPLAY_WRAPPED(glMaterialfv)
            MESA_REPLAY_WRAPPED(glMaterialiv)
#undef MESA_REPLAY_STATE
#undef MESA_REPLAY_PLAIN
#undef MESA_REPLAY_DRAW
#undef MESA_REPLAY_WRAPPED
        case MESA_CALL_glBegin: {
            // As the binding's glBegin: the stage for the state in force, an unknown mode refused.
            const auto mode = mesaTake<GLenum>(at);
            // Has to come before glBegin, since OpenGL refuses state changes until glEnd.
            if (ctx->fragmentStale) {
                mesaChooseFragmentStage(ctx);
            }
            // GL_POLYGON is 9, the highest mode accepted. Mode 10 is passed on as 0xFFFF, which
            // raises the library's error and opens no primitive, so insideBeginEnd stays as it
            // was.
            if (mode > GL_POLYGON) {
                __real_glBegin(0xFFFF);
            } else {
                __real_glBegin(mode);
                ctx->insideBeginEnd = true;
            }
            break;
        }
        case MESA_CALL_glEnd:
            __real_glEnd();
            ctx->insideBeginEnd = false;
            break;
        // The entry holds only the name, without the pointer, so mesaReplayCall cannot decode it.
        // The values are discarded.
        case MESA_CALL_glGetFloatv: {
            GLfloat values[16];
            __real_glGetFloatv(mesaTake<GLenum>(at), values);
            break;
        }
        // Only clears without the colour bit are logged, as a full colour clear ends the record.
        case MESA_CALL_glClear:
            __real_glClear(mesaTake<GLbitfield>(at));
            break;
        // Calls the library directly: the wrapper has already queued this colour for the driver
        // and would queue it a second time.
        case MESA_CALL_glClearColor:
            mesaReplayCall<1>(__real_glClearColor, at);
            ctx->fragmentStale = true;
            break;
        case MESA_CALL_glClearIndex:
            mesaReplayCall<1>(__real_glClearIndex, at);
            ctx->fragmentStale = true;
            break;
        case MESA_CALL_glViewport:
            mesaReplayCall<1>(__real_glViewport, at);
            break;
        // Without a length the next entry cannot be found, so the replay stops.
        default: // not in the log
            return;
        }
    }
}
