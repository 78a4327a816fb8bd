// The frame record's log of calls (mesa_frame_record.h): every call the binding sees in a
// recorded frame, with its arguments, in order, to be made again in the float store. A pointer
// argument is kept as the values it points to: a count fixed by the entry point's name, or, for
// the calls that set a named value (glLightfv, glMaterialfv, glFogfv, ...), by that name.
#pragma once

#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_state_calls.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

// Calls with a log entry of their own besides the lists of mesa_state_calls.h; glGetFloatv
// stands for the program's every query of a current vertex value (mesaLogQuery).
#define MESA_OTHER_LOGGED_CALLS(X)                                                                 \
    X(glBegin)                                                                                     \
    X(glEnd)                                                                                       \
    X(glGetFloatv)                                                                                 \
    X(glClear) X(glClearColor) X(glClearIndex) X(glViewport) X(glIndexd) X(glIndexf) X(glIndexi)   \
        X(glIndexs) X(glIndexub) X(glIndexdv) X(glIndexfv) X(glIndexiv) X(glIndexsv) X(glIndexubv) \
            X(glMaterialf) X(glMateriali) X(glMaterialfv) X(glMaterialiv)

#define MESA_CALL_ID(name, ...) MESA_CALL_##name,
enum MesaCallId : std::uint8_t {
    MESA_STATE_CALLS(MESA_CALL_ID) MESA_VERTEX_CALLS(MESA_CALL_ID) MESA_GLU_CALLS(MESA_CALL_ID)
        MESA_DRAW_CALLS(MESA_CALL_ID) MESA_OTHER_LOGGED_CALLS(MESA_CALL_ID) MESA_CALL_COUNT
};
#undef MESA_CALL_ID
static_assert(MESA_CALL_COUNT <= 256, "a call's id is one byte in the log");

constexpr int MESA_NOT_LOGGED = -1; // made again by nothing: see mesaLoggedCount
constexpr int MESA_BY_NAME = 0;     // the values a pointer argument holds, by the value's name

constexpr bool mesaStartsWith(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix) {
            return false;
        }
    }
    return true;
}

// How an entry point is logged, from its name: not at all (a texture object's contents, which
// the record does not undo but checks instead; calls that move the frame out first), the count
// of values its pointer arguments hold, or MESA_BY_NAME.
constexpr int mesaLoggedCount(const char* name) {
    for (const char* prefix :
         {"glTexParameter", "glTexImage", "glTexSubImage", "glDeleteTextures", "glPolygonStipple",
          "glMap", "glDeleteLists", "glCallLists", "glDrawArrays", "glDrawElements",
          "glDrawRangeElements", "glMultiDraw", "glEvalMesh"}) {
        if (mesaStartsWith(name, prefix)) {
            return MESA_NOT_LOGGED;
        }
    }
    if (mesaStartsWith(name, "glLoadMatrix") || mesaStartsWith(name, "glMultMatrix")) {
        return 16;
    }
    if (mesaStartsWith(name, "glClipPlane")) {
        return 4;
    }
    if (mesaStartsWith(name, "glRect")) {
        return 2;
    }
    for (const char* prefix : {"glLight", "glFog", "glTexEnv", "glTexGen", "glMaterial"}) {
        if (mesaStartsWith(name, prefix)) {
            return MESA_BY_NAME;
        }
    }
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c >= '1' && *c <= '4') {
            return *c - '0';
        }
    }
    return 1;
}

// The values of a named state value: what glLightfv, glMaterialfv, glFogfv, glTexEnvfv,
// glTexGenfv and glLightModelfv read through their pointer for that name.
int mesaNamedValueCount(GLenum pname);

// A pointer argument's values: as many as the name fixes, or 4, the most a named value has.
template <typename T, int N> struct MesaValues {
    T values[N > 0 ? N : 4];
    operator const T*() const { return values; }
};

template <typename T, int N> struct MesaLoggedArgument { using Type = T; };
template <typename T, int N> struct MesaLoggedArgument<const T*, N> {
    using Type = MesaValues<T, N>;
};
template <typename T, int N> using MesaLogged = typename MesaLoggedArgument<T, N>::Type;

// Room for one entry at the end of the current record's log, the log grown when full; none
// without the memory for it or beyond the log's limit (mesa_frame_record.h).
unsigned char* mesaLogGrow(MesaFrameRecord& record, std::size_t bytes);
inline unsigned char* mesaLogSpace(MesaFrameRecord& record, std::size_t bytes) {
    if (record.logCapacity - record.logUsed < bytes) {
        return mesaLogGrow(record, bytes);
    }
    unsigned char* at = record.log + record.logUsed;
    record.logUsed += bytes;
    return at;
}
// A call the log could not keep: the frame moves to the float store before it, and every later
// frame of the context is drawn there.
void mesaLogLost(MesaContext* ctx);

template <int N, typename T> void mesaPut(unsigned char*& at, T value, int count) {
    MesaLogged<T, N> logged{};
    if constexpr (std::is_pointer_v<T>) {
        const int kept = count < static_cast<int>(sizeof(logged.values) / sizeof(logged.values[0]))
                             ? count
                             : static_cast<int>(sizeof(logged.values) / sizeof(logged.values[0]));
        if (value != nullptr && kept > 0) {
            std::memcpy(logged.values, value, static_cast<std::size_t>(kept) * sizeof(*value));
        }
    } else {
        logged = value;
        (void)count;
    }
    std::memcpy(at, &logged, sizeof logged);
    at += sizeof logged;
}

template <typename T> T mesaTake(const unsigned char*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

template <typename... A> int mesaNamedCount(A... arguments) {
    if constexpr (sizeof...(A) == 2) {
        return mesaNamedValueCount(
            static_cast<GLenum>(std::get<0>(std::tuple<A...>(arguments...))));
    } else if constexpr (sizeof...(A) == 3) {
        return mesaNamedValueCount(
            static_cast<GLenum>(std::get<1>(std::tuple<A...>(arguments...))));
    } else {
        return 1;
    }
}

// Logs one call in the current context's recorded frame, if any: mesaLogger<N>(id)(arguments).
template <int N> struct MesaLogger {
    MesaCallId id;
    template <typename... A> void operator()(A... arguments) const {
        MesaContext* ctx = mesaCurrent;
        if (ctx == nullptr || !ctx->record.active) {
            return;
        }
        if constexpr (N == MESA_NOT_LOGGED) {
            return;
        } else {
            int count = N;
            if constexpr (N == MESA_BY_NAME) {
                count = mesaNamedCount(arguments...);
            }
            constexpr std::size_t bytes = sizeof(MesaCallId) + (sizeof(MesaLogged<A, N>) + ... + 0);
            unsigned char* at = mesaLogSpace(ctx->record, bytes);
            if (at == nullptr) {
                mesaLogLost(ctx);
                return;
            }
            std::memcpy(at, &id, sizeof id);
            at += sizeof id;
            (mesaPut<N>(at, arguments, count), ...);
        }
    }
};

template <int N> MesaLogger<N> mesaLogger(MesaCallId id) {
    return MesaLogger<N>{id};
}

// Makes a logged call again, its arguments read from the log in order.
template <int N, typename R, typename... P>
void mesaReplayCall(R (*function)(P...), const unsigned char*& at) {
    if constexpr (N != MESA_NOT_LOGGED) {
        std::tuple<MesaLogged<P, N>...> arguments{mesaTake<MesaLogged<P, N>>(at)...};
        std::apply(function, arguments);
    }
}

// A query of a current vertex value (colour, normal, ...) makes the library take the values in
// from its vertex store and start its next vertices afresh, which can change the last bit of
// what they draw: the record logs the program's queries of those values, to be made again.
void mesaLogQuery(GLenum pname);
// The same start afresh, made by the binding at every colour clear and at the start of a replay,
// so that a frame drawn again starts as the float store's frame did.
void mesaFlushCurrentValues();

// Makes the logged calls of the current context's record again, in order (mesa_call_log.cpp).
void mesaReplayLog(MesaContext* ctx);
