// The binding's records behind the handles of mesa_binding.h, shared by the mesa_*.cpp files.
// Nothing outside the binding includes this header.
#pragma once

#include "vgadriver/mesa/driver_ops.h"
#include "vgadriver/mesa/mesa_index.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cstdint>

struct MesaVisual {
    bool rgbMode;
    bool alphaFlag;
    bool doubleBuffer;
    int depthBits;
    int stencilBits;
    int accumBits;
    int indexBits;
    float redScale;
    float greenScale;
    float blueScale;
    float alphaScale;
};

// The store OSMesa renders into: width x height RGBA floats, row 0 at the bottom. A pixel whose
// alpha is negative has not been drawn since the last colour clear.
struct MesaFrameBuffer {
    std::int32_t width; // 0 x 0 until the first viewport sizes it
    std::int32_t height;
    float* store;
    float* spare;         // the store handed to the writers at the last colour clear
    std::uint8_t* row;    // one row for the writers: red, green, blue, alpha and mask bytes, or
                          // 32-bit indices and mask bytes
    bool fresh;           // the library's colour buffer at this size is not yet reset
    float placeholder[4]; // bound while the size is 0 x 0: OSMesa needs some buffer
};

struct MesaContext {
    OSMesaContext osmesa;
    MesaVisual visual; // a copy, so the visual may be destroyed first
    void* driverData;
    DriverOps ops;
    MesaFrameBuffer* frameBuffer; // bound at the last make current; none once destroyed
    bool insideBeginEnd;
    bool stateChangedSinceUpdate; // a call of mesa_state_calls.h (or make current) since the
                                  // last update
    MesaIndexProgram index;       // a colour-index context's vertex program (mesa_index.h)
    MesaContext* next;            // the list of live contexts
};

// The context every OpenGL entry point acts on, or none.
extern MesaContext* mesaCurrent;

// The library's state update (mesa_binding.cpp): its own depth operations into slots 27-32,
// then stateChanged when state has changed since the last update.
void mesaStateUpdate(MesaContext* ctx);

// The real entry points behind the wrapped ones (see mesa_binding.cpp).
extern "C" {
void __real_glClear(GLbitfield mask);
void __real_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void __real_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void __real_glClearIndex(GLfloat index);
void __real_glBegin(GLenum mode);
void __real_glEnd();
}
