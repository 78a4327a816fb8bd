// The binding's records behind the handles of mesa_binding.h, shared by the mesa_*.cpp files.
// Nothing outside the binding includes this header but the test of the store's rows.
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
    MesaIndexProgram index; // a colour-index context's vertex program (mesa_index.h)
    MesaContext* next;      // the list of live contexts
};

// The context every OpenGL entry point acts on, or none.
extern MesaContext* mesaCurrent;

// The library's state update: its own depth operations into slots 27-32, then stateChanged.
void mesaStateUpdate(MesaContext* ctx);
// Sets every pixel of the current store to "not drawn", whatever scissor, colour mask and clear
// colour the program has in force; they are kept.
void mesaResetStore();
void mesaInstallDepthOperations(DriverOps* ops);
// Marks the drawn pixels of one store row in mask[] and counts them.
std::uint32_t mesaDrawnRow(const float* pixels, std::uint32_t width, std::uint8_t mask[]);

// One row for the RGB writers, a byte a pixel in each array.
struct MesaRgbRow {
    std::uint8_t* red;
    std::uint8_t* green;
    std::uint8_t* blue;
    std::uint8_t* alpha;
    std::uint8_t* mask;
};
// Marks the drawn pixels of one store row and converts them with mesaScaled and the scales
// (red, green, blue, alpha); returns the count drawn. The bytes of pixels not drawn are left
// undefined: the writers never read them.
std::uint32_t mesaConvertRgbRow(const float* pixels, std::uint32_t width, const float scale[4],
                                const MesaRgbRow& row);

// A colour 0..1 times a scale of at most 255, truncated; out of range and NaN clamp to 0..1.
inline std::uint8_t mesaScaled(float component, float scale) {
    if (!(component > 0.0f)) {
        return 0;
    }
    if (component > 1.0f) {
        component = 1.0f;
    }
    return static_cast<std::uint8_t>(component * scale);
}

// The real entry points behind the wrapped ones (see mesa_binding.cpp).
extern "C" {
void __real_glClear(GLbitfield mask);
void __real_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void __real_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void __real_glClearIndex(GLfloat index);
void __real_glBegin(GLenum mode);
void __real_glEnd();
}
