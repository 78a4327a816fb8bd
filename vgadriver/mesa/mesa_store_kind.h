// Which store a frame is drawn in (mesa_store_kind.cpp): the 8-bit store with the binding's
// fragment programs (mesa_fragment.h) where they reproduce the state in force exactly, the float
// store otherwise, chosen at each colour clear from the state then in force. A state the 8-bit
// store cannot reproduce arriving in the middle of a frame moves the frame into the float store:
// each drawn pixel as the middle of its byte's interval ((k + 0.5) / 255, which the float
// store's truncation turns back into k), the depth and stencil buffers copied across, and every
// later frame of the context is drawn in the float store.
#pragma once

#include <GL/gl.h>

struct MesaContext;

// A test seam: while false, every frame is drawn in the float store.
extern bool mesaByteStoreAllowed;

// Whether the 8-bit store reproduces the current state of the context exactly.
bool mesaByteStoreCovers(const MesaContext* ctx);
// At a colour clear, once the picture is taken: binds the store the next frame is drawn in,
// with the depth and stencil buffers carried across when the kind changes and the clear (mask)
// does not clear them. False when OSMesa refused the store.
bool mesaBindNextStore(MesaContext* ctx, GLbitfield mask);
// At glBegin after a state change, or after the store changed kind: the fragment program of the
// 8-bit store for the state in force, or the move into the float store when it has none; in a
// colour-index context the index program's variant for the store and the lighting switches.
void mesaChooseFragmentStage(MesaContext* ctx);
// Moves the current context's frame into the float store if it is drawn in the 8-bit store.
void mesaLeaveByteStore();
