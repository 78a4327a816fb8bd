// The rendering library's share of the host's address-space and data limits.
//
// Measured with Debian's Mesa 22.3 (llvmpipe) on x86-64, 15 processors: every thread the library
// starts costs one default-sized thread stack (RLIMIT_STACK, 2 MiB when unlimited) and, once it
// allocates, a malloc arena that reserves 64 MiB of address space (128 MiB while it is made).
// A context without rasteriser threads starts one thread (the shader cache's); each rasteriser
// thread comes with a compute thread. The library uses one rasteriser thread per processor it may
// run on (none on one processor), at most 32, unless LP_NUM_THREADS says otherwise; a thread or
// buffer it cannot make crashes it or deadlocks it. With 8 MiB stacks, address space / data:
//   own arenas:     threadless context 78 / 11 MiB, each pair of threads 147 / 17 MiB;
//   shared arena:   threadless context 29 / 27 MiB, each pair of threads 16.4 / 16.4 MiB.
// So under a limit the threads share the main arena, and a thread counts as its stack and a
// little more.
#include "process/memory_limits.h"

#include "process/cgroup_memory.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
constexpr std::uint64_t KIB = 1024;

// The library's fixed need apart from its threads, and a thread's need beyond stack and arena.
constexpr std::uint64_t LIBRARY_FIXED = 32 * MIB;
constexpr std::uint64_t THREAD_EXTRA = 2 * MIB;
// Left free after the library's threads and the heap's blocks: the library's frames and shader
// compilations, and the host's displays, capture and recording.
constexpr std::uint64_t WORKING_MARGIN = 64 * MIB;
constexpr unsigned LIBRARY_MAX_THREADS = 32;

bool libraryStarted = false;
// The memory cgroup's use when the library started (the heap's blocks then are in it).
std::uint64_t cgroupUsedAtStart = 0;
// Set under a limit: every thread allocates from the main arena.
bool arenasShared = false;

struct Limit {
    const char* name;
    int resource;
    const char* statusField;  // the process's use of it in /proc/self/status
    std::uint64_t arenaBytes; // what a thread's malloc arena counts against it
};

// A reserved but unused arena counts against the address space only.
const Limit limits[] = {
    {"address-space", RLIMIT_AS, "VmSize:", 64 * MIB},
    {"data", RLIMIT_DATA, "VmData:", 1 * MIB},
};

struct Room {
    const Limit* limit;
    std::uint64_t bytes; // the soft limit
    std::uint64_t used;
};

// The limit's soft value and the use of it now; none when there is no limit or the use cannot be
// read.
std::optional<Room> roomOf(const Limit& limit) {
    rlimit value{};
    if (getrlimit(limit.resource, &value) != 0 || value.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == limit.statusField) {
            std::uint64_t kib = 0;
            if (status >> kib) {
                return Room{&limit, value.rlim_cur, kib * KIB};
            }
            break;
        }
        status.ignore(SIZE_MAX, '\n');
    }
    return std::nullopt;
}

std::uint64_t left(const Room& room) {
    return room.bytes > room.used ? room.bytes - room.used : 0;
}

std::uint64_t threadStackBytes() {
    pthread_attr_t attr;
    std::size_t bytes = 0;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &bytes);
        pthread_attr_destroy(&attr);
    }
    return bytes != 0 ? bytes : 8 * MIB;
}

std::uint64_t threadBytes(const Limit& limit) {
    return threadStackBytes() + (arenasShared ? 0 : limit.arenaBytes) + THREAD_EXTRA;
}

// The library's first context with this many rasteriser threads, and the margin after it.
std::uint64_t neededBytes(const Limit& limit, unsigned threads) {
    return LIBRARY_FIXED + (1 + 2 * std::uint64_t{threads}) * threadBytes(limit) + WORKING_MARGIN;
}

unsigned libraryDefaultThreads() {
    cpu_set_t set;
    long processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                                  : sysconf(_SC_NPROCESSORS_ONLN);
    if (processors <= 1) {
        return 0;
    }
    return static_cast<unsigned>(std::min<long>(processors, LIBRARY_MAX_THREADS));
}

// The rasteriser threads the library will start, read as it reads LP_NUM_THREADS: a number in
// any C base, the default when there is none, a negative one as the most.
unsigned rasteriserThreads() {
    const char* text = std::getenv("LP_NUM_THREADS");
    if (text == nullptr) {
        return libraryDefaultThreads();
    }
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (end == text) {
        return libraryDefaultThreads();
    }
    if (value < 0 || value > LIBRARY_MAX_THREADS) {
        return LIBRARY_MAX_THREADS;
    }
    return static_cast<unsigned>(value);
}

std::string describe(const Room& room) {
    return std::string(room.limit->name) + " limit " + std::to_string(room.bytes / KIB) + " KiB";
}

// A memory cgroup counts what is resident: the threads' stacks and arenas are reserved, not
// touched, so the library's first context needs its fixed part and the margin.
const Limit cgroupLimit = {"memory cgroup", -1, nullptr, 0};

std::optional<Room> cgroupRoom() {
    const std::optional<process::CgroupMemory> memory = process::tightestCgroupMemory();
    if (!memory) {
        return std::nullopt;
    }
    return Room{&cgroupLimit, memory->limit, memory->used};
}

// glibc's heap settings named in the environment (GLIBC_TUNABLES or the older MALLOC_*_
// variables): the user's, never overridden.
bool userTunesMalloc() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr &&
        std::string_view(tunables).find("glibc.malloc.") != std::string_view::npos) {
        return true;
    }
    for (const char* name : {"MALLOC_TRIM_THRESHOLD_", "MALLOC_MMAP_THRESHOLD_", "MALLOC_TOP_PAD_",
                             "MALLOC_MMAP_MAX_", "MALLOC_ARENA_MAX"}) {
        if (std::getenv(name) != nullptr) {
            return true;
        }
    }
    return false;
}

// For a fine grid llvmpipe takes and frees blocks of about half a MiB several times a frame; with
// glibc's defaults each goes back to the system and is faulted in again, which at 160 cells a side
// doubles the frame. Blocks below HEAP_BLOCK_BYTES come from the heap, and up to KEPT_HEAP_BYTES
// of freed memory at its top stay for reuse. The peak is unchanged (only what was in use at once
// is kept), but up to 64 MiB can stay resident after it.
constexpr int HEAP_BLOCK_BYTES = 4 << 20;
constexpr int KEPT_HEAP_BYTES = 64 << 20;

void keepFreedHeap() {
    mallopt(M_MMAP_THRESHOLD, HEAP_BLOCK_BYTES);
    mallopt(M_TRIM_THRESHOLD, KEPT_HEAP_BYTES);
}

} // namespace

namespace process {

// Under a limit every thread allocates from the main malloc arena, so that a thread the library
// starts costs only its stack. The rasteriser threads are the default's or the user's; either is
// checked against the limit before the library's first context (renderingRoomShortfall).
// Without a limit the heap keeps what is freed (see keepFreedHeap).
void fitRenderingToLimits() {
    bool limited = false;
    for (const Limit& limit : limits) {
        limited = limited || roomOf(limit).has_value();
    }
    if (limited) {
        arenasShared = mallopt(M_ARENA_MAX, 1) == 1;
    } else if (!userTunesMalloc()) {
        keepFreedHeap();
    }
}

// Under a process limit (ulimit -u), how many of `wanted` threads can run at once: each is
// started and held until all have been tried, then released.
unsigned threadsThatStart(unsigned wanted) {
    struct Gate {
        pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t open = PTHREAD_COND_INITIALIZER;
        bool released = false;
    } gate;
    auto hold = [](void* argument) -> void* {
        auto* g = static_cast<Gate*>(argument);
        pthread_mutex_lock(&g->lock);
        while (!g->released) {
            pthread_cond_wait(&g->open, &g->lock);
        }
        pthread_mutex_unlock(&g->lock);
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * KIB);
    std::vector<pthread_t> started;
    for (unsigned i = 0; i < wanted; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, hold, &gate) != 0) {
            break;
        }
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    pthread_mutex_lock(&gate.lock);
    gate.released = true;
    pthread_cond_broadcast(&gate.open);
    pthread_mutex_unlock(&gate.lock);
    for (pthread_t thread : started) {
        pthread_join(thread, nullptr);
    }
    return static_cast<unsigned>(started.size());
}

std::string renderingRoomShortfall() {
    const unsigned threads = rasteriserThreads();
    // The library waits for ever on a rasteriser thread it could not start: under a process
    // limit its threads (a rasteriser and a compute thread each, and one more) must all start.
    struct rlimit processes {};
    if (threads > 0 && getrlimit(RLIMIT_NPROC, &processes) == 0 &&
        processes.rlim_cur != RLIM_INFINITY) {
        const unsigned wanted = 1 + 2 * threads;
        const unsigned startable = threadsThatStart(wanted);
        if (startable < wanted) {
            return "process limit " + std::to_string(processes.rlim_cur) + ": " +
                   std::to_string(startable) + " of the " + std::to_string(wanted) +
                   " threads needed with " + std::to_string(threads) + " rasteriser thread" +
                   (threads == 1 ? "" : "s") + " could be started";
        }
    }
    for (const Limit& limit : limits) {
        const std::optional<Room> room = roomOf(limit);
        if (room && left(*room) < neededBytes(limit, threads)) {
            return describe(*room) + ": " + std::to_string(left(*room) / KIB) + " KiB left, " +
                   std::to_string(neededBytes(limit, threads) / KIB) + " KiB needed with " +
                   std::to_string(threads) + " rasteriser thread" + (threads == 1 ? "" : "s");
        }
    }
    const std::optional<Room> cgroup = cgroupRoom();
    if (cgroup && left(*cgroup) < LIBRARY_FIXED + WORKING_MARGIN) {
        return describe(*cgroup) + ": " + std::to_string(left(*cgroup) / KIB) + " KiB left, " +
               std::to_string((LIBRARY_FIXED + WORKING_MARGIN) / KIB) + " KiB needed";
    }
    return "";
}

std::string describeMemoryLimits() {
    std::string text;
    for (const Limit& limit : limits) {
        if (const std::optional<Room> room = roomOf(limit)) {
            text += (text.empty() ? "" : ", ") + describe(*room);
        }
    }
    if (const std::optional<Room> room = cgroupRoom()) {
        text += (text.empty() ? "" : ", ") + describe(*room);
    }
    return text;
}

void noteRenderingStarted() {
    libraryStarted = true;
    if (const std::optional<Room> room = cgroupRoom()) {
        cgroupUsedAtStart = room->used;
    }
}

bool renderingStarted() {
    return libraryStarted;
}

bool hostHasRoomFor(std::size_t bytes, std::size_t heldBytes) {
    if (!libraryStarted) {
        return true;
    }
    auto fits = [bytes](const std::optional<Room>& room) {
        return !room || (bytes <= left(*room) && left(*room) - bytes >= WORKING_MARGIN);
    };
    for (const Limit& limit : limits) {
        if (!fits(roomOf(limit))) {
            return false;
        }
    }
    // A block given but not yet filled is not charged to the cgroup: the heap's holding counts
    // on top of the use when the library started (blocks from before it are counted twice).
    std::optional<Room> cgroup = cgroupRoom();
    if (cgroup) {
        cgroup->used = std::max<std::uint64_t>(cgroup->used, cgroupUsedAtStart + heldBytes);
    }
    return fits(cgroup);
}

} // namespace process
