/*
 * Connects to the compositor, binds the globals the display needs and handles events with bounded
 * waits. open makes two round trips, so that the globals and then their first events have arrived
 * before it returns. Reading goes through dispatch, which dispatchUntil repeats with a poll in
 * between, and roundTrip builds on that with a sync callback. A failure or an expired wait sets
 * broken_, which then stays set, so later calls fail at once. A signal only shuts the socket and
 * sets a flag, which the waiting code checks.
 */
#include "host/display/wayland/private/wayland_connection.h"

#include "host/terminal_text.h"
#include "process/signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace host {

namespace {

// The connection's socket while open, and whether a signal has shut it: a first signal frees
// the program from a wait on a compositor that has stopped answering.
volatile std::sig_atomic_t socketFd = -1;
volatile std::sig_atomic_t socketShut = 0;

} // namespace

const std::chrono::milliseconds ANSWER_LIMIT{5000};

namespace {

// The client library's own complaints (a socket path too long, a protocol error), on standard
// error as the program's lines are: named, one line, escaped, as the names in them come from the
// environment.
void sayLibraryLine(const char* format, va_list arguments) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::string text = line;
    // The library's own line end goes first, so that it is neither escaped nor doubled by the one
    // printed below.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    std::fprintf(stderr, "ripplex: wayland: %s\n", escapeForTerminal(text).c_str());
}

// Runs on a signal, so it does no more than set a flag and call shutdown, which is allowed there.
// The socket is shut, not closed: a poll on it wakes, while the descriptor stays the client
// library's to close. The flag is set first, so the woken code already sees it.
void shutSocket() {
    if (socketFd >= 0) {
        socketShut = 1;
        shutdown(socketFd, SHUT_RDWR);
    }
}

} // namespace

void WaylandConnection::global(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    // Binding above the announced version is a protocol error, so the lower of it and the version
    // wanted is taken: 6 announced gives 4, 3 gives 3. The null checks keep the first compositor,
    // shared memory and seat, while outputs are all kept.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && self->compositor_ == nullptr) {
        self->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->shm_ == nullptr) {
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        self->bindOutput(registry, name, version);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
        // Version 4 tells the keyboard's repeat rate and delay; 5 adds release requests.
        self->seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        // onSeat must be set before open, whose round trips bring the seat: it is called just
        // once, as the seat is bound.
        if (self->onSeat) {
            self->onSeat(self->seat_);
        }
    }
}

// Version 2 tells the output's scale.
void WaylandConnection::bindOutput(wl_registry* registry, std::uint32_t name,
                                   std::uint32_t version) {
    // Held by pointer because the listener keeps the Output's address, which must survive the
    // vector's growth.
    auto output = std::make_unique<Output>();
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    static const wl_output_listener listener = {
        [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t) {},
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
           std::int32_t) {
            if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
                static_cast<Output*>(data)->width = width;
                static_cast<Output*>(data)->height = height;
            }
        },
        [](void*, wl_output*) {},
        [](void* data, wl_output*, std::int32_t scale) {
            // At least 1, since the output's size is divided by it.
            static_cast<Output*>(data)->scale = std::max(1, scale);
        },
        [](void*, wl_output*, const char*) {},
        [](void*, wl_output*, const char*) {},
    };
    wl_output_add_listener(output->output, &listener, output.get());
    outputs_.push_back(std::move(output));
}

// A mode 3840 wide at scale 2 gives 1920; before the mode is told, the width is still 0.
int WaylandConnection::outputWidth() const {
    return outputs_.empty() ? 0 : outputs_[0]->width / outputs_[0]->scale;
}

int WaylandConnection::outputHeight() const {
    return outputs_.empty() ? 0 : outputs_[0]->height / outputs_[0]->scale;
}

int WaylandConnection::scaleOf(const wl_output* output) const {
    for (const auto& known : outputs_) {
        if (known->output == output) {
            return known->scale;
        }
    }
    return 1;
}

WaylandConnection::~WaylandConnection() {
    if (display_ == nullptr) {
        return;
    }
    // The signal's hook is disarmed before the disconnect closes the descriptor; otherwise a late
    // signal could shut another file given the same number. The bound objects go before the
    // display they belong to.
    socketFd = -1;
    process::setSignalWake(nullptr);
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    for (const auto& output : outputs_) {
        wl_output_destroy(output->output);
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    wl_display_disconnect(display_);
}

bool WaylandConnection::open(std::string& reason) {
    // A socket by name needs the runtime folder, as the client library finds it; its own
    // complaint on standard error is not let through.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // WAYLAND_SOCKET hands over an open descriptor and an absolute WAYLAND_DISPLAY is a whole
    // path, so neither needs the folder.
    if (std::getenv("WAYLAND_SOCKET") == nullptr && (name == nullptr || name[0] != '/') &&
        (runtime == nullptr || runtime[0] != '/')) {
        reason = "XDG_RUNTIME_DIR is not set to a folder";
        return false;
    }
    wl_log_set_handler_client(sayLibraryLine);
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        reason = std::string("cannot connect to the compositor: ") + std::strerror(errno);
        return false;
    }
    // Set before the hook and before the first wait, so that a signal can already end the round
    // trips below.
    socketFd = wl_display_get_fd(display_);
    process::setSignalWake(shutSocket);
    static const wl_registry_listener listener = {global, globalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // The globals, then what binding them brought (the output's mode, the seat's abilities).
    if (!roundTrip(ANSWER_LIMIT) || !roundTrip(ANSWER_LIMIT)) {
        reason = lossReason();
        return false;
    }
    if (compositor_ == nullptr || shm_ == nullptr) {
        reason = "the compositor offers no wl_compositor or wl_shm";
        return false;
    }
    return true;
}

bool WaylandConnection::dispatch() {
    if (broken_) {
        return false;
    }
    // Preparing to read fails while events are still queued, so these are handled first. Once it
    // succeeds, each way out must read or cancel, or another reader of the display would be
    // blocked.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            broken_ = true;
            return false;
        }
    }
    pollfd wait = {wl_display_get_fd(display_), POLLIN, 0};
    // EAGAIN means that the socket is full, not broken: the remaining requests stay queued for a
    // later flush.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        broken_ = true;
        return false;
    }
    if (poll(&wait, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) {
            broken_ = true;
            return false;
        }
    } else {
        wl_display_cancel_read(display_);
    }
    // Reading only queues the events; their listeners run here.
    broken_ = wl_display_dispatch_pending(display_) < 0 || socketShut != 0;
    return !broken_;
}

bool WaylandConnection::dispatchUntil(const std::function<bool()>& done,
                                      std::chrono::milliseconds limit) {
    // A fixed deadline keeps unrelated events from stretching the wait: with a limit of 5000 ms,
    // one arriving after 2000 leaves about 3000.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!broken_ && !done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut_ = broken_ = true;
            break;
        }
        if (!dispatch()) {
            break;
        }
        // Asked again because dispatch may just have brought the answer, and the poll below would
        // then wait for nothing.
        if (done()) {
            break;
        }
        pollfd wait = {wl_display_get_fd(display_), POLLIN, 0};
        // An interrupted poll is no failure: the loop works out the time left and goes on.
        if (poll(&wait, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            broken_ = true;
        }
        broken_ = broken_ || socketShut != 0;
    }
    return !broken_;
}

bool WaylandConnection::roundTrip(std::chrono::milliseconds limit) {
    if (broken_) {
        return false;
    }
    // The listener writes to this local, so the callback must not outlive the call: either its
    // answer destroys it or the failure path does.
    bool answered = false;
    static const wl_callback_listener listener = {
        [](void* data, wl_callback* callback, std::uint32_t) {
            *static_cast<bool*>(data) = true;
            wl_callback_destroy(callback);
        },
    };
    // The compositor handles requests in order, so the answer to this one shows that the earlier
    // ones are done.
    wl_callback* sync = wl_display_sync(display_);
    wl_callback_add_listener(sync, &listener, &answered);
    if (!dispatchUntil([&] { return answered; }, limit)) {
        if (!answered) {
            wl_callback_destroy(sync); // its answer, should it come, goes nowhere
        }
        return false;
    }
    return true;
}

bool WaylandConnection::flush() {
    if (!broken_ && wl_display_flush(display_) < 0 && errno != EAGAIN) {
        broken_ = true;
    }
    broken_ = broken_ || socketShut != 0;
    return !broken_;
}

bool WaylandConnection::shutBySignal() const {
    return socketShut != 0;
}

bool WaylandConnection::lost() const {
    return broken_ || socketShut != 0;
}

std::string WaylandConnection::lossReason() const {
    // Comes first because an expired wait is known only to this class; the client library records
    // no error for it.
    if (timedOut_) {
        return "the compositor did not answer within " +
               std::to_string(ANSWER_LIMIT.count() / 1000) + " s";
    }
    const int error = display_ != nullptr ? wl_display_get_error(display_) : 0;
    // For a protocol error the library also keeps the code and the interface concerned, which say
    // more than the errno text.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        return std::string("protocol error ") + std::to_string(code) + " on " +
               (interface != nullptr ? interface->name : "an object");
    }
    if (error != 0) {
        return std::string("the compositor's connection: ") + std::strerror(error);
    }
    return "the compositor's connection was closed";
}

} // namespace host
