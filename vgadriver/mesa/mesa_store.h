// Which store OSMesa renders the frame into, the 8-bit or the float store, its fragment stage,
// and the move from one to the other (mesa_store.cpp); docs/INTERNALS.md says when each kind is
// chosen and what is exact.
#pragma once

#include "vgadriver/mesa/mesa_records.h"

#include <GL/gl.h>

#include <cstdint>

// A test seam: while false, every frame is drawn in the float store.
extern bool mesaByteStoreAllowed;

// Whether the 8-bit store serves the state in force: the kind a frame buffer takes at make
// current while it has no size, at each new size and at each colour clear. A later move needs
// room on the attribute stack.
bool mesaByteStoreServes(const MesaContext* ctx);
// Binds the current frame buffer's 8-bit or float store (while it is 0 x 0, its placeholder).
// False when OSMesa refused it, or there was no memory for the float stores.
bool mesaBindStore(MesaContext* ctx, bool bytes);
// Gives the current frame buffer stores of a new size, in the kind the state in force allows,
// bound, reset and with the fragment stage in place. False when OSMesa refused the size or
// there was no memory: the frame buffer keeps its stores, to be bound again.
bool mesaSizeStores(MesaContext* ctx, std::int32_t width, std::int32_t height);
// At a colour clear, once the picture is taken: the store the next frame is drawn in, the one
// drawn into going to the spare place for the writers; depth and stencil carried across when
// the kind changes. False when OSMesa refused it: the picture is then still bound.
bool mesaBindNextStore(MesaContext* ctx);
// Puts the fragment stage for the state in force and the store bound in place: in an RGB
// context the 8-bit store's program for it, none in the float store; in a colour-index context
// the vertex program's variant for the store and the lighting. Where the 8-bit store does not
// reproduce the state, the frame first moves into the float store. Called after every call that
// can change what the stage depends on (mesa_gl_state.cpp), at make current and at a new store.
void mesaChooseStage(MesaContext* ctx);
// Moves the frame of the current context into the float store, if it is drawn in the 8-bit
// store; the context stays in the float store.
void mesaLeaveByteStore();
// Sets every pixel of the current store to "not drawn", whatever scissor, colour mask and clear
// colour the program has in force; they are kept. The other buffers named (depth, stencil,
// accumulation) are cleared as the program's state has it.
void mesaResetStore(GLbitfield others = 0);
// A colour clear (mask) under a partial colour write mask: false, doing nothing, under a full
// one. Else in the float store, cleared under the program's mask and scissor, every pixel in
// the box then drawn, so that the next full clear hands the box to the writers with the clear
// value in the written channels.
bool mesaMaskedColorClear(GLbitfield mask);

// After a state call the binding sees: the driver's stateChanged at the next update.
inline void mesaNoteStateChange() {
    if (mesaCurrent != nullptr) {
        mesaCurrent->stateChangedSinceUpdate = true;
    }
}
// After one that can change what the fragment stage depends on: the stage put in place too.
inline void mesaNoteStageChange() {
    if (mesaCurrent != nullptr) {
        mesaCurrent->stateChangedSinceUpdate = true;
        mesaChooseStage(mesaCurrent);
    }
}
