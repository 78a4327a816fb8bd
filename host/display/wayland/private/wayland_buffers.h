// The window's pixels in shared memory: two buffers, so that one is painted while the
// compositor may still read the other, each of the window's size in 32-bit XRGB.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <string>

namespace host {

// A part of a buffer, from (x0, y0) up to (x1, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelSpan {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    // Grows to hold the rectangle at (x, y) of width x height as well.
    void add(int x, int y, int width, int height);
};

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr; // rows of width pixels
    int width = 0, height = 0;
    bool busy = false; // the compositor holds it (attached and not yet released)
    PixelSpan stale;   // what differs from the picture last painted (all of a new buffer)
};

class ShmBuffers {
  public:
    explicit ShmBuffers(wl_shm* shm) : shm_(shm) {}
    ~ShmBuffers() { drop(); }
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;

    // A buffer the compositor does not hold, of that size (made anew when its size differs);
    // null when both are held, or with the reason when shared memory cannot be had.
    ShmBuffer* free(int width, int height, std::string& reason);
    // Both buffers now differ from the picture by that part too.
    void markStale(int x, int y, int width, int height);
    // Destroys both.
    void drop();

  private:
    bool make(ShmBuffer& buffer, int width, int height, std::string& reason);
    static void release(ShmBuffer& buffer);

    wl_shm* shm_;
    ShmBuffer buffers_[2];
};

} // namespace host
