// Which store a frame is drawn in (mesa_store_kind.cpp): the 8-bit store with the binding's
// fragment programs (mesa_fragment.h) where they reproduce the state in force exactly, the float
// store otherwise, chosen at each colour clear from the state then in force. A state the 8-bit
// store cannot reproduce arriving in the middle of a frame moves the frame into the float store
// by drawing it again there from its record (mesa_frame_record.h), exactly as if it had been
// drawn there from its clear, and every later frame of the context is drawn in the float store.
// A call the record could not undo moves the frame likewise, that frame only.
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
// Moves the current context's frame into the float store if it is drawn in the 8-bit store;
// every later frame of the context is drawn in the float store.
void mesaLeaveByteStore();
// The same for this frame only: the next colour clear chooses again.
void mesaLeaveByteStoreForNow();
// Binds the current context's float store. False when OSMesa refused it.
bool mesaBindFloatStore(MesaContext* ctx);
// The bound store's depth and stencil buffers, packed (GL_UNSIGNED_INT_24_8), read whole and
// written whole; every per-fragment operation off meanwhile.
void mesaReadAncillary(MesaContext* ctx, GLuint* into);
void mesaWriteAncillary(MesaContext* ctx, const GLuint* from);
