// The driver calls that return nothing, run in the order the binding makes them on a worker
// thread of the binding's own, so that the driver's work at a colour clear (the writers, the
// allocator, the present) overlaps the program's drawing of the next frame. The driver sees one
// call at a time, in the binding's order; a call that returns something (queryBufferSize) and
// everything of the PC that can observe the driver's results finish the queue first
// (process::settleBackgroundWork, which the driver and the PC call, and the binding's own
// mesaSettleQueue). A call to an empty slot
// is not queued while the queue is idle, when the program's thread can read the table; the worker
// skips one queued while it ran. Nothing outside the binding includes this header.
#pragma once

#include "vgadriver/mesa/mesa_feed.h"

#include <cstdint>

struct MesaContext;

// A test seam: while false, every picture goes to the worker, however long the program's thread
// was idle before it (mesa_driver_queue.cpp says when a picture is fed on that thread).
extern bool mesaFeedHereAllowed;

// A colour clear's marks on the program's thread: where the drawing since the previous clear
// ends (before the clear waits for the rasteriser) and where the next frame's drawing begins.
void mesaNoteDrawingEnd();
void mesaNoteDrawingStart();

void mesaQueueStateChanged(MesaContext* ctx);
void mesaQueueClearColor(MesaContext* ctx, const std::uint8_t color[4]);
void mesaQueueClearIndex(MesaContext* ctx, std::uint32_t index);
// Starts the worker on everything queued so far, this picture last; or, when the program's
// thread had time to spare since the previous picture, runs them all on this thread.
void mesaQueueFeed(MesaContext* ctx, const MesaFeed& feed);
// Returns once every queued call has run. Does nothing from inside a queued call or on the
// worker. Once the worker runs, process::settleBackgroundWork comes here.
void mesaSettleQueue();
