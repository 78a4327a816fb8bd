// The binding's records behind the handles of mesa_binding.h, shared by the mesa_*.cpp files,
// and the one current context. Nothing outside the binding includes this header but its tests.
#pragma once

#include "vgadriver/mesa/driver_ops.h"
#include "vgadriver/mesa/mesa_programs.h"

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

// The stores OSMesa renders into, row 0 at the bottom: RGBA bytes where the 8-bit store
// reproduces the state in force (mesa_store.h), alpha 0 marking a pixel not drawn since the last
// colour clear; else RGBA floats, a negative alpha marking it. Two of each kind: one is drawn
// into while the writers read the other.
struct MesaFrameBuffer {
    std::int32_t width; // 0 x 0 until the first viewport sizes it
    std::int32_t height;
    std::uint8_t* memory; // the 8-bit stores and the row, one block
    std::uint8_t* bytes;
    std::uint8_t* spareBytes; // the store handed to the writers at the last colour clear
    std::uint8_t* row;        // one row for the writers: red, green, blue, alpha and mask bytes,
                              // or 32-bit indices and mask bytes
    float* floats;            // the float stores, one block, made when a frame first needs one
    float* store;
    float* spare;
    bool bytesBound;             // OSMesa renders into bytes, not store
    bool framed;                 // a colour clear has begun a frame at this size
    std::uint8_t placeholder[4]; // bound while the size is 0 x 0: OSMesa needs some buffer
};

// A colour-index context's vertex programs (mesa_index.h); all zero until the context is first made
// current.
struct MesaIndexProgram {
    MesaPrograms variants; // by key, 0 for one the library refused (reported when built)
    std::uint32_t key;     // the variant in use
    GLuint inUse;          // its program, or nothing's for a refused variant
    GLuint nothing;        // discards every fragment: drawn in place of a refused variant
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
    bool floatOnly;               // the context has left the 8-bit store for good (so too
                                  // once it accumulates: each kind of store has its own buffer)
    bool otherTextureUnits;       // a texture unit other than 0 has been made active
    GLuint programsOwnProgram;    // the program's glUseProgram
    MesaContext* next;            // the list of live contexts
};

// The context every OpenGL entry point acts on, or none: the one current context of the
// binding and the driver (the driver's record is its driverData). Its frameBuffer is never null.
inline MesaContext* mesaCurrent = nullptr;
