// The driver calls that return nothing, run in the binding's order on a worker thread of the
// binding's own, so that the driver's work at a colour clear (the writers, the allocator, the
// present) overlaps the program's drawing of the next frame (mesa_driver_queue.cpp says how).
// A call that returns something (queryBufferSize), and everything of the PC that can observe the
// driver's results, first settle the queue (mesaSettleQueue, which process::settleBackgroundWork
// reaches once the worker runs). Nothing outside the binding includes this header.
#pragma once

#include "vgadriver/mesa/mesa_feed.h"

#include <cstdint>

struct MesaContext;

// A test seam: while false, every picture goes to the worker, however long the program's thread
// was idle before it.
extern bool mesaFeedHereAllowed;

// A colour clear's marks on the program's thread: where the drawing since the previous clear
// ends (before the clear waits for the rasteriser) and where the next frame's drawing begins.
void mesaNoteDrawingEnd();
void mesaNoteDrawingStart();

// The driver's stateChanged, setClearColor and setClearIndex, queued; a call to a slot known to
// be empty is not.
void mesaQueueStateChanged(MesaContext* ctx);
void mesaQueueClearColor(MesaContext* ctx, const std::uint8_t color[4]);
void mesaQueueClearIndex(MesaContext* ctx, std::uint32_t index);
// Starts the worker on everything queued so far, this picture last; or, when the program's
// thread had time to spare since the previous picture, runs them all on this thread.
void mesaQueueFeed(MesaContext* ctx, const MesaFeed& feed);
// Returns once every queued call has run. Does nothing from inside a queued call or on the
// worker.
void mesaSettleQueue();
