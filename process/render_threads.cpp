/*
 * Derives a thread count from the frame's work and the usable processors, publishes it in the
 * environment, then replaces it with 0 if the memory check objects.
 */
#include "process/render_threads.h"

#include "process/memory_limits.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace process {

int chooseRenderThreads(long long cellsPerFrame, long processors) {
    if (cellsPerFrame < RENDER_THREADS_FROM_CELLS) {
        return 0;
    }
    // One processor gives 0, four give 3, eight give 4; a processor count of -1 from a failed
    // sysconf also ends at 0.
    return static_cast<int>(std::clamp<long>(processors - 1, 0, RENDER_THREADS_LARGE));
}

void setRenderThreads(long long cellsPerFrame) {
    if (std::getenv("LP_NUM_THREADS") != nullptr) {
        return;
    }
    cpu_set_t set;
    // The affinity call fails when the kernel's mask is larger than cpu_set_t; the online count
    // then stands in.
    const long processors = sched_getaffinity(0, sizeof set, &set) == 0
                                ? CPU_COUNT(&set)
                                : sysconf(_SC_NPROCESSORS_ONLN);
    const int threads = chooseRenderThreads(cellsPerFrame, processors);
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    if (threads > 0 && !renderingRoomShortfall().empty()) {
        setenv("LP_NUM_THREADS", "0", 1); // the threads would not fit; the drawing thread will
    }
}

} // namespace process
