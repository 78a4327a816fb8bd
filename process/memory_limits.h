// The host's address-space and data limits (ulimit -v, ulimit -d), the memory limit of its
// cgroups (a container's), and the rendering library's share of them. The library (llvmpipe)
// crashes or deadlocks when one of its threads or buffers cannot be made, so the room for its
// threads is checked before its first context; after it, the heap leaves it a working margin.
#pragma once

#include <cstddef>
#include <string>

namespace process {

// At start-up, before any thread is started: under a limit, makes every thread allocate from the
// main malloc arena; without one (and without malloc settings of the user's), keeps freed heap
// memory for reuse instead of giving it back to the system at once.
void fitRenderingToLimits();

// Before the library's first context: empty when its threads and working memory fit under the
// limits; otherwise why not, e.g. "address-space limit 300000 KiB: 88000 KiB left, ...".
std::string renderingRoomShortfall();

// The limits in force, e.g. "address-space limit 400000 KiB", or empty when there are none.
std::string describeMemoryLimits();

// The library has made its first context (and started its threads), once for the process.
void noteRenderingStarted();
bool renderingStarted();

// True when a heap block of this many bytes still leaves the library its working margin; always
// before the library started, whose first context is checked as a whole instead. heldBytes: what
// the caller's heap holds already, which a memory cgroup counts only once it is touched.
bool hostHasRoomFor(std::size_t bytes, std::size_t heldBytes = 0);

} // namespace process
