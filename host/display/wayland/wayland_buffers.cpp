/*
 * Lends out window-sized pixel memory shared with the compositor, reusing a buffer of the right
 * size and remaking a free one otherwise. The caller must set busy as it attaches a buffer; the
 * compositor's release event clears it when events are dispatched. Each buffer gathers its own
 * stale part, as the two are painted at different times.
 */
#include "host/display/wayland/private/wayland_buffers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace host {

namespace {

// The listener keeps the ShmBuffer's address, which holds because buffers_ is a fixed array in a
// class that cannot be copied.
const wl_buffer_listener RELEASED = {
    [](void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; },
};

std::size_t bytesOf(const ShmBuffer& buffer) {
    return static_cast<std::size_t>(buffer.width) * buffer.height * 4;
}

} // namespace

ShmBuffer* ShmBuffers::free(int width, int height, std::string& reason) {
    for (ShmBuffer& buffer : buffers_) {
        if (buffer.busy) {
            continue;
        }
        if (buffer.buffer != nullptr && buffer.width == width && buffer.height == height) {
            return &buffer;
        }
    }
    // No free one of the size: a free one is made again at it.
    for (ShmBuffer& buffer : buffers_) {
        // Any free buffer will do here: its old pixels are lost, and make marks the new one stale
        // all over.
        if (!buffer.busy) {
            release(buffer);
            return make(buffer, width, height, reason) ? &buffer : nullptr;
        }
    }
    // With both held, reason is left as it came, which tells this case from a failure.
    return nullptr;
}

void PixelSpan::add(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // An empty span is replaced, not merged: 10x10 at (50, 60) would otherwise stretch from the
    // origin to (60, 70).
    if (empty()) {
        *this = {x, y, x + width, y + height};
        return;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x + width);
    y1 = std::max(y1, y + height);
}

void ShmBuffers::markStale(int x, int y, int width, int height) {
    for (ShmBuffer& buffer : buffers_) {
        buffer.stale.add(x, y, width, height);
    }
}

// A buffer the compositor still holds may be destroyed (the protocol allows it) as long as its
// memory is not written again, which unmapping it ensures.
void ShmBuffers::drop() {
    for (ShmBuffer& buffer : buffers_) {
        release(buffer);
    }
}

void ShmBuffers::release(ShmBuffer& buffer) {
    if (buffer.buffer != nullptr) {
        wl_buffer_destroy(buffer.buffer);
    }
    if (buffer.pixels != nullptr) {
        munmap(buffer.pixels, bytesOf(buffer));
    }
    // The null pointers left here make a second release harmless, as when drop is followed by the
    // destructor.
    buffer = ShmBuffer{};
}

// The memory is an anonymous file, sealed against shrinking so that the compositor never reads
// past its end.
bool ShmBuffers::make(ShmBuffer& buffer, int width, int height, std::string& reason) {
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    // A pool's size is a signed 32-bit number in the protocol, hence the upper bound.
    if (width <= 0 || height <= 0 || bytes > INT32_MAX) {
        reason = "a window of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    const int fd = memfd_create("ripplex-wayland", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        reason = std::string("shared memory: ") + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        reason = std::string("shared memory: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
    buffer.buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive in the compositor, and the mapping outlives the
    // descriptor, so neither is needed further.
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = static_cast<std::uint32_t*>(pixels);
    buffer.width = width;
    buffer.height = height;
    buffer.busy = false;
    buffer.stale = {0, 0, width, height};
    wl_buffer_add_listener(buffer.buffer, &RELEASED, &buffer);
    return true;
}

} // namespace host
