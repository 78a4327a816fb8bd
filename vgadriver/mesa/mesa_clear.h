// Colour clears: where the store's drawn pixels reach the writers and the driver's clear
// presents them (mesa_clear.cpp).
#pragma once

#include "vgadriver/mesa/mesa_driver_queue.h"

#include <GL/gl.h>

// Feeds the picture and presents it, on the calling thread; the queue runs it (a feed call).
void mesaRunFeed(MesaContext* ctx, const MesaFeed& feed);
// Sets every pixel of the current store to "not drawn", whatever scissor, colour mask and clear
// colour the program has in force; they are kept. The other buffers named (depth, stencil,
// accumulation) are cleared as the program's state has it.
void mesaResetStore(GLbitfield others = 0);
