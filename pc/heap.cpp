// The run-time heap: the host's heap behind the emulated machine's memory size, so that a
// request larger than the machine has fails with a null result instead of over-committing. Under
// a host memory limit a block must also leave the rendering library its working margin.
#include "pc/pc.h"
#include "pc/private/pc_parts.h"
#include "process/memory_limits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Before every block; keeps the block at the host's fundamental alignment.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
    std::uint64_t generation; // blocks from before a machine reset are not counted
};

struct Heap {
    std::uint64_t size;
    std::uint64_t inUse;
    std::uint64_t generation;
    pc::MemoryShortfall shortfall;
};

Heap heap = {pc::DEFAULT_MEMORY_MIB << 20, 0, 0, {}};

bool fits(std::uint64_t bytes) {
    std::uint64_t left = heap.size > heap.inUse ? heap.size - heap.inUse : 0;
    if (bytes > left) {
        heap.shortfall.refusedBytes += bytes;
        heap.shortfall.inUseAtLast = heap.inUse;
        return false;
    }
    if (bytes > SIZE_MAX - sizeof(BlockHeader) ||
        !process::hostHasRoomFor(sizeof(BlockHeader) + bytes, heap.inUse)) {
        heap.shortfall.hostRefused = true;
        return false;
    }
    return true;
}

void* track(void* raw, std::size_t bytes) {
    if (raw == nullptr) {
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = bytes;
    header->generation = heap.generation;
    heap.inUse += bytes;
    return header + 1;
}

} // namespace

void* pcMalloc(std::uint64_t bytes) {
    if (bytes == 0 || !fits(bytes)) {
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(bytes); // fits() checked that it is one
    return track(std::malloc(sizeof(BlockHeader) + size), size);
}

void* pcCalloc(std::size_t count, std::size_t size) {
    if (count == 0 || size == 0 || count > SIZE_MAX / size) {
        return nullptr;
    }
    std::size_t bytes = count * size;
    if (!fits(bytes)) {
        return nullptr;
    }
    return track(std::calloc(1, sizeof(BlockHeader) + bytes), bytes);
}

void pcFree(void* block) {
    if (block == nullptr) {
        return;
    }
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->generation == heap.generation) {
        heap.inUse -= header->size;
    }
    std::free(header);
}

namespace pc {

void setMemorySize(std::uint64_t bytes) {
    heap.size = bytes;
}

std::uint64_t memoryInUse() {
    return heap.inUse;
}

std::uint64_t memorySize() {
    return heap.size;
}

const MemoryShortfall& memoryShortfall() {
    return heap.shortfall;
}

void resetHeap() {
    heap.size = DEFAULT_MEMORY_MIB << 20;
    heap.inUse = 0;
    heap.shortfall = {};
    ++heap.generation;
}

} // namespace pc
