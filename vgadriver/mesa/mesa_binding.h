// The rendering library's operations that the driver calls: visual, context and frame buffer
// objects, binding, viewport. Behind them stands OSMesa (see mesa_binding.cpp).
#pragma once

#include "vgadriver/mesa/driver_ops.h"

#include <cstdint>

struct MesaVisual;
struct MesaContext;
struct MesaFrameBuffer;

// None beyond 16 depth, 8 stencil or 16 accumulation bits, or when memory runs out.
MesaVisual* mesaCreateVisual(bool rgbMode, bool alphaFlag, bool doubleBuffer, int depthBits,
                             int stencilBits, int accumBits, int indexBits, float redScale,
                             float greenScale, float blueScale, float alphaScale);
// A new context has every DriverOps slot empty.
MesaContext* mesaCreateContext(MesaVisual* visual, MesaContext* share, void* driverData);
MesaFrameBuffer* mesaCreateFrameBuffer(MesaVisual* visual);
// Binds the context and frame buffer for every OpenGL entry point; false when the library
// refused. Runs a state update, which calls stateChanged only once it is installed. Later updates
// run at each glBegin and glClear and call stateChanged when state has changed since the last
// one: after make current and after any state-setting call the binding sees (its README).
bool mesaMakeCurrent(MesaContext* ctx, MesaFrameBuffer* frameBuffer);
// The library's viewport operation on that context: asks queryBufferSize, sizes the buffers.
// A frame buffer the library cannot give its first size leaves nothing current.
void mesaViewport(MesaContext* ctx, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height);
void mesaDestroyVisual(MesaVisual* visual);
void mesaDestroyContext(MesaContext* ctx);
void mesaDestroyFrameBuffer(MesaFrameBuffer* frameBuffer);

// The driver data the current context was made with, or null: the driver reaches the one
// current context through its record.
void* mesaCurrentDriverData();
// The context's table; the driver's calls queued so far have run first, as the caller may
// change it. The driver's own entries finish the binding's queued work through
// process::settleBackgroundWork.
DriverOps* mesaDriverOps(MesaContext* ctx);
// The library's state update, for the binding's entry points: its own depth operations into
// slots 27-32, then stateChanged when state has changed since the last update.
void mesaStateUpdate(MesaContext* ctx);
