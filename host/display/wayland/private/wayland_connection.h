// The connection to the compositor and the globals the display binds: the compositor, shared
// memory, the outputs (their size and scale), and the seat (its keyboard) where there is one.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// How long the display waits for an answer of the compositor's at start-up and as its window
// opens; it never waits after that.
extern const std::chrono::milliseconds ANSWER_LIMIT;

class WaylandConnection {
  public:
    WaylandConnection() = default;
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connects and binds the globals; false with the reason when there is no compositor or it
    // lacks wl_compositor or wl_shm.
    bool open(std::string& reason);

    // Reads and handles what the compositor sent, never waiting; false once the connection is
    // broken (it stays broken).
    bool dispatch();
    // Handles what the compositor sends until done gives true, waiting for it at most limit;
    // false when the connection broke or the time ran out (timedOut then).
    bool dispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Waits at most limit until the compositor has handled everything sent so far.
    bool roundTrip(std::chrono::milliseconds limit);
    // Sends what is queued, never waiting; false once the connection is broken.
    bool flush();
    // Why the connection broke.
    std::string lossReason() const;
    // Whether it broke, or a signal shut it.
    bool lost() const;
    // Whether a signal shut it (to free the program from a wait on a compositor that has stopped
    // answering).
    bool shutBySignal() const;

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    // The first output's size in the compositor's own units (its mode over its scale), 0 x 0
    // before it is known.
    int outputWidth() const;
    int outputHeight() const;
    // An output's scale: how many of its pixels a unit of the compositor's takes (1 for one not
    // known).
    int scaleOf(const wl_output* output) const;

    // Told of a seat (its first one) as it comes, for its keyboard.
    std::function<void(wl_seat*)> onSeat;
    wl_seat* seat() const { return seat_; }

  private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    struct Output {
        wl_output* output = nullptr;
        int width = 0, height = 0; // its current mode, in its pixels
        int scale = 1;
    };
    void bindOutput(wl_registry* registry, std::uint32_t name, std::uint32_t version);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    wl_seat* seat_ = nullptr;
    bool broken_ = false;
    bool timedOut_ = false; // a wait ran out: the compositor does not answer
};

} // namespace host
