// Images of the bound store's buffers, read and written with every per-fragment operation off
// and the program's state kept (mesa_store_carry.cpp): what a change of store carries across,
// and the depth operations' writes.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct MesaFrameBuffer;

// What the binding's own images change besides the attribute stack's groups.
struct MesaImageState {
    GLint program;
    GLint unpackBuffer;
    GLint packBuffer;
    GLint pixelStore[16];
};
// Saves the program's state, then every per-fragment operation off, no program, no pixel buffer
// bound, tight rows, no pixel transfer; with depth, only the depth buffer written, every
// fragment passing. Pushes the attribute stack once. End puts the program's state back.
void mesaBeginImages(MesaImageState& saved, bool depth);
void mesaEndImages(const MesaImageState& saved);

// The depth and stencil buffers, packed (GL_UNSIGNED_INT_24_8), width x height values.
void mesaReadAncillary(const MesaFrameBuffer& frameBuffer, GLuint* into);
void mesaWriteAncillary(const MesaFrameBuffer& frameBuffer, const GLuint* from);
// An 8-bit store's picture (alpha 0: not drawn) into the bound float store: a drawn pixel's
// components as the middle of their bytes' steps ((k + 0.5) / 255, 255 as 1), an index as
// itself, alpha 1; a pixel not drawn marked so (alpha -1).
void mesaWriteBytePicture(const MesaFrameBuffer& frameBuffer, const std::uint8_t* bytes,
                          bool rgbMode);
