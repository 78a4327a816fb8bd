// Driver work that runs on a thread of its own, behind the program's back: the rendering
// binding feeds a finished picture to the driver there while the program draws the next one
// (vgadriver/mesa/mesa_driver_queue.cpp). Everything of the PC that can observe that work's
// results (frame memory, the DAC, the video mode, the keyboard, output, the random sequence,
// exit) first finishes it through settleBackgroundWork, so the program and the host see the
// machine exactly as if the work had been done in its place.
#pragma once

namespace process {

// The function that finishes the outstanding work; null for none.
void setBackgroundWork(void (*settle)());
// Finishes the outstanding work, if any; at once when there is none.
void settleBackgroundWork();
// Marks the calling thread as the one that does the work. A signal then never ends the program
// from that thread: the program's own thread honours it at its next poll.
void markBackgroundThread();
bool onBackgroundThread();

} // namespace process
