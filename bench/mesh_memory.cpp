// Builds one mesh in a process of its own and prints, on one line: the grid, the bytes the
// mesh holds on the run-time heap, the bytes F ((X + 1)(Y + 1) + X Y) 24 that it should hold,
// the resident memory before the build and the process's peak resident memory (KiB).
//   ripplex_mesh_memory X Y F
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/resident_memory.h"
#include "wave/wave.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ripplex_mesh_memory X Y F\n");
        return 2;
    }
    const long x = std::strtol(argv[1], nullptr, 10);
    const long y = std::strtol(argv[2], nullptr, 10);
    const long f = std::strtol(argv[3], nullptr, 10);
    if (x < 1 || y < 1 || f < 1 || x > 100000 || y > 100000 || f > 100000) {
        std::fprintf(stderr, "ripplex_mesh_memory: sizes from 1 to 100000\n");
        return 2;
    }
    pc::setMemorySize(pc::MAX_MEMORY_MIB << 20);
    resetWave();
    waveMesh.requestedCellsX = static_cast<std::int32_t>(x);
    waveMesh.requestedCellsY = static_cast<std::int32_t>(y);
    waveMesh.requestedFrames = static_cast<std::int32_t>(f);
    const long before = residentKib();
    const std::uint64_t heapBefore = pc::memoryInUse();
    buildWaveMesh();
    const std::uint64_t held = pc::memoryInUse() - heapBefore;
    const unsigned long long expected =
        static_cast<unsigned long long>(f) * ((x + 1) * (y + 1) + x * y) * 24;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld %ld %ld %llu %llu %ld %ld\n", x, y, f, static_cast<unsigned long long>(held),
                expected, before, usage.ru_maxrss);
    return 0;
}
