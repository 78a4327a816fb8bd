// The binding's records behind the handles of mesa_binding.h, shared by the mesa_*.cpp files,
// and the one current context. Nothing outside the binding includes this header but its tests.
#pragma once

#include "vgadriver/mesa/driver_ops.h"
#include "vgadriver/mesa/mesa_fragment.h"
#include "vgadriver/mesa/mesa_index.h"

#include <GL/gl.h>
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

// The stores OSMesa renders into, row 0 at the bottom: width x height RGBA floats, where a pixel
// whose alpha is negative has not been drawn since the last colour clear, or, where the 8-bit
// store reproduces the state in force (mesa_store.h), RGBA bytes, where alpha 0 marks a pixel
// not drawn. Two of each kind: one is drawn into while the writers read the other.
struct MesaFrameBuffer {
    std::int32_t width; // 0 x 0 until the first viewport sizes it
    std::int32_t height;
    float* store;
    float* spare;        // the store handed to the writers at the last colour clear
    std::uint8_t* bytes; // the 8-bit stores, likewise
    std::uint8_t* spareBytes;
    bool bytesBound;      // OSMesa renders into bytes, not store
    bool depthUsed;       // since the last resize the depth test has been on, or the depth
    bool stencilUsed;     // buffer cleared (likewise stencil): a change of store carries them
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
    bool stateChangedSinceUpdate; // a state call the binding sees (or make current) since the
                                  // last update
    MesaIndexProgram index;       // a colour-index context's vertex program (mesa_index.h)
    MesaPrograms fragment;        // an RGB context's 8-bit store programs (mesa_fragment.h)
    GLuint fragmentInUse;         // the one in use, or 0
    bool floatOnly;               // the context has left the 8-bit store for good
    bool accumulationUsed;        // each kind of store has an accumulation buffer of its
                                  // own: once one is used, the float store only
    bool otherTextureUnits;       // a texture unit other than 0 has been made active
    GLuint programsOwnProgram;    // the program's glUseProgram
    MesaContext* next;            // the list of live contexts
};

// The context every OpenGL entry point acts on, or none: the one current context of the
// binding and the driver (the driver's record is its driverData).
inline MesaContext* mesaCurrent = nullptr;
