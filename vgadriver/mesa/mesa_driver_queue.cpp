// The queue of driver calls and its worker thread (mesa_driver_queue.h).
//
// The program's thread appends calls; the worker runs them once a picture is queued. Whichever
// thread finds the queue idle may run its calls: a settle on the program's thread runs the
// calls left (the state updates queued since the last picture) itself instead of waking the
// worker. One lock orders every call against the next, so the driver sees one call at a time
// and its records need no lock of their own. A driver call made from inside a queued call runs
// in its place. When no worker can be started (the host's thread or memory limits), every call
// runs at once on the program's thread, as it would without the queue. A call to an empty slot
// is left out only while the queue is idle, when the program's thread can read the table (the
// driver's stateChanged rewrites it); the worker skips one queued while it ran.
//
// A picture is fed on the program's thread too when that thread had time to spare between the
// previous colour clear and this one: its idle time there (wall time less its own CPU time; the
// clears' own waits for the rasteriser and the worker left out) above twice what the last feed
// took, plus a millisecond for the host's scheduling. A paced program then pays neither the
// worker's wake-up nor the worker's cold caches, and its frames still fit the pace; pictures that
// come back to back go to the worker, which feeds them while the next frame is drawn.
//
// Waking a sleeping thread costs the waker about 10 us (the kernel's wake-up of the other
// processor). So while pictures come back to back, less than MESA_LONGEST_NAP apart, the worker
// waits for the next one only until an eighth of the last gap after it is due, and then looks
// by itself: a picture queued during that wait wakes nobody. One that has not come by then is
// waited for as before, and woken for.
#include "vgadriver/mesa/mesa_driver_queue.h"

#include "process/background_work.h"
#include "vgadriver/mesa/mesa_records.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <mutex>

namespace {

enum class MesaCallKind : std::uint8_t { stateChanged, clearColor, clearIndex, feed };

// One driver call and its arguments.
struct MesaCall {
    MesaCallKind kind;
    MesaContext* ctx;
    std::uint8_t color[4]{};
    std::uint32_t index = 0;
    MesaFeed feed{};
};

constexpr std::size_t MESA_QUEUE_CALLS = 1024;
// Room for the worker's own stack: the writers and the allocator need little.
constexpr std::size_t MESA_WORKER_STACK = 256 * 1024;

struct MesaQueue {
    std::mutex lock;
    std::condition_variable picture; // the worker waits for one here
    std::condition_variable done;    // and a settle for the call that runs
    MesaCall calls[MESA_QUEUE_CALLS];
    std::size_t first = 0;
    std::size_t count = 0;
    bool running = false; // a thread is running a call taken off the queue
    bool started = false; // the worker has been asked to run the calls queued
    bool napping = false; // the worker waits until a picture is due, then looks by itself
    std::chrono::steady_clock::time_point pictureAt{}; // when the last picture was queued
    std::chrono::steady_clock::duration pictureGap{};  // and how long after the one before
    std::atomic<bool> idle{true};
};

enum class MesaWorker { notYet, running, unavailable };

// The program thread's clocks where its drawing began again after the previous colour clear,
// in nanoseconds, and its idle time until the clear that followed.
struct MesaPace {
    std::int64_t drawingAt = 0;
    std::int64_t cpuAt = 0;
    std::int64_t idle = 0;
};

constexpr std::int64_t MESA_INLINE_MARGIN = 1'000'000;
constexpr std::chrono::milliseconds MESA_LONGEST_NAP{2};

MesaPace mesaPace;
// What the last feed took, wherever it ran.
std::atomic<std::int64_t> mesaFeedCost{0};

// Never destroyed: the worker may still wait on it while the process ends.
MesaQueue& mesaQueue = *new MesaQueue;
MesaWorker mesaWorker = MesaWorker::notYet;
thread_local bool mesaInsideCall = false;

void mesaRun(const MesaCall& call) {
    mesaInsideCall = true;
    MesaContext* ctx = call.ctx;
    const DriverOps& ops = ctx->ops;
    switch (call.kind) {
    case MesaCallKind::stateChanged:
        if (ops.stateChanged != nullptr) {
            ops.stateChanged(ctx);
        }
        break;
    case MesaCallKind::clearColor:
        if (ops.setClearColor != nullptr) {
            ops.setClearColor(ctx, call.color[0], call.color[1], call.color[2], call.color[3]);
        }
        break;
    case MesaCallKind::clearIndex:
        if (ops.setClearIndex != nullptr) {
            ops.setClearIndex(ctx, call.index);
        }
        break;
    case MesaCallKind::feed: {
        const auto start = std::chrono::steady_clock::now();
        mesaFeedPicture(ctx, call.feed);
        const auto took = std::chrono::steady_clock::now() - start;
        mesaFeedCost.store(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(),
                           std::memory_order_relaxed);
        break;
    }
    }
    mesaInsideCall = false;
}

// Runs every queued call on this thread, once no other thread runs one, and leaves the queue
// idle. The lock is held at entry and on return, and released around each call.
void mesaRunQueued(std::unique_lock<std::mutex>& held) {
    MesaQueue& queue = mesaQueue;
    queue.done.wait(held, [&] { return !queue.running; });
    while (queue.count > 0) {
        const MesaCall call = queue.calls[queue.first];
        queue.first = (queue.first + 1) % MESA_QUEUE_CALLS;
        --queue.count;
        queue.running = true;
        held.unlock();
        mesaRun(call);
        held.lock();
        queue.running = false;
    }
    queue.started = false;
    queue.idle.store(true, std::memory_order_release);
    queue.done.notify_all();
}

void* mesaWorkerMain(void*) {
    process::markBackgroundThread();
    MesaQueue& queue = mesaQueue;
    std::unique_lock<std::mutex> held(queue.lock);
    for (;;) {
        if (!queue.started && queue.pictureGap < MESA_LONGEST_NAP) {
            queue.napping = true;
            queue.picture.wait_until(held, queue.pictureAt + queue.pictureGap * 9 / 8,
                                     [&] { return queue.started; });
            queue.napping = false;
        }
        queue.picture.wait(held, [&] { return queue.started; });
        mesaRunQueued(held);
    }
    return nullptr;
}

// The worker, started at the first picture with every signal blocked, so that signals reach
// the program's own thread.
void mesaStartWorker() {
    mesaWorker = MesaWorker::unavailable;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return;
    }
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pthread_t thread;
    if (pthread_attr_setstacksize(&attributes, MESA_WORKER_STACK) == 0 &&
        pthread_create(&thread, &attributes, mesaWorkerMain, nullptr) == 0) {
        pthread_detach(thread);
        mesaWorker = MesaWorker::running;
        process::setBackgroundWork(mesaSettleQueue);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
}

// Appends a call; a picture (start) also sets the worker going.
void mesaPush(const MesaCall& call, bool start) {
    if (start && mesaWorker == MesaWorker::notYet && !mesaInsideCall) {
        mesaStartWorker();
    }
    if (mesaInsideCall || mesaWorker != MesaWorker::running) {
        mesaRun(call);
        return;
    }
    MesaQueue& queue = mesaQueue;
    std::unique_lock<std::mutex> held(queue.lock);
    if (queue.count == MESA_QUEUE_CALLS) {
        mesaRunQueued(held); // full: the calls so far run here first
    }
    queue.calls[(queue.first + queue.count) % MESA_QUEUE_CALLS] = call;
    ++queue.count;
    queue.idle.store(false, std::memory_order_relaxed);
    if (start) {
        const auto now = std::chrono::steady_clock::now();
        queue.pictureGap = now - queue.pictureAt;
        queue.pictureAt = now;
        queue.started = true;
        if (!queue.napping) {
            queue.picture.notify_one();
        }
    }
}

// A call of the state or the clear values, left out when its slot is known to be empty.
template <typename Slot> void mesaQueueCall(const MesaCall& call, const Slot& slot) {
    if (!mesaInsideCall && mesaQueue.idle.load(std::memory_order_acquire) && slot == nullptr) {
        return;
    }
    mesaPush(call, false);
}

std::int64_t mesaClockNanos(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

bool mesaFeedHereAllowed = true;

void mesaNoteDrawingEnd() {
    mesaPace.idle = (mesaClockNanos(CLOCK_MONOTONIC) - mesaPace.drawingAt) -
                    (mesaClockNanos(CLOCK_THREAD_CPUTIME_ID) - mesaPace.cpuAt);
}

void mesaNoteDrawingStart() {
    mesaPace.drawingAt = mesaClockNanos(CLOCK_MONOTONIC);
    mesaPace.cpuAt = mesaClockNanos(CLOCK_THREAD_CPUTIME_ID);
}

void mesaQueueStateChanged(MesaContext* ctx) {
    mesaQueueCall(MesaCall{MesaCallKind::stateChanged, ctx}, ctx->ops.stateChanged);
}

void mesaQueueClearColor(MesaContext* ctx, const std::uint8_t color[4]) {
    MesaCall call{MesaCallKind::clearColor, ctx};
    std::copy_n(color, 4, call.color);
    mesaQueueCall(call, ctx->ops.setClearColor);
}

void mesaQueueClearIndex(MesaContext* ctx, std::uint32_t index) {
    MesaCall call{MesaCallKind::clearIndex, ctx};
    call.index = index;
    mesaQueueCall(call, ctx->ops.setClearIndex);
}

void mesaQueueFeed(MesaContext* ctx, const MesaFeed& feed) {
    MesaCall call{MesaCallKind::feed, ctx};
    call.feed = feed;
    const bool idleEnough =
        mesaPace.idle > 2 * mesaFeedCost.load(std::memory_order_relaxed) + MESA_INLINE_MARGIN;
    if (!mesaInsideCall && idleEnough && mesaFeedHereAllowed) {
        mesaSettleQueue(); // the calls queued before the picture run first
        mesaRun(call);
        return;
    }
    mesaPush(call, true);
}

void mesaSettleQueue() {
    if (mesaInsideCall || process::onBackgroundThread() ||
        mesaQueue.idle.load(std::memory_order_acquire)) {
        return;
    }
    std::unique_lock<std::mutex> held(mesaQueue.lock);
    mesaRunQueued(held);
}
