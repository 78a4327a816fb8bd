#include "host/display/wayland/private/wayland_display.h"

#include "host/display/notices.h"
#include "host/display/wayland/display_wayland.h"
#include "host/screen_geometry.h"
#include "host/terminal_text.h"
#include "pc/pc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

constexpr int DEFAULT_SCALE = 3; // the window first opens at three times the logical size
constexpr char TITLE[] = "Ripplex";
constexpr char APP_ID[] = "ripplex"; // the desktop entry's name
constexpr int MAX_SIDE = 16384;      // the most units of the window's width or height
constexpr int MAX_SCALE = 8;         // and of an output's scale

// What libdecor last reported wrong, for the message; it gives its context only.
std::string decorError;

// libdecor's tables have reserved places, left empty.
libdecor_interface DECOR = [] {
    libdecor_interface table{};
    table.error = [](libdecor*, libdecor_error, const char* message) {
        decorError = message != nullptr ? message : "libdecor failed";
    };
    return table;
}();

WaylandDisplay* self(void* data) {
    return static_cast<WaylandDisplay*>(data);
}

} // namespace

libdecor_frame_interface WaylandDisplay::FRAME = [] {
    libdecor_frame_interface table{};
    table.configure = [](libdecor_frame*, libdecor_configuration* configuration, void* data) {
        self(data)->configure(configuration);
    };
    table.close = [](libdecor_frame*, void* data) { self(data)->closeAsked_ = true; };
    table.commit = [](libdecor_frame*, void* data) { self(data)->dirty_ = true; };
    return table;
}();

WaylandDisplay::WaylandDisplay(const WaylandOptions& options)
    : options_(options),
      keyboard_([this](xkb_keysym_t symbol, const std::string& text, bool ctrl, bool alt,
                       bool repeat) { key(symbol, text, ctrl, alt, repeat); }) {}

WaylandDisplay::~WaylandDisplay() {
    shutdown();
}

bool WaylandDisplay::start(std::string& reason) {
    connection_.onSeat = [this](wl_seat* seat) { keyboard_.attach(seat); };
    if (!connection_.open(reason)) {
        return false;
    }
    decor_ = libdecor_new(connection_.display(), &DECOR);
    if (decor_ == nullptr) {
        reason = "libdecor cannot start";
        return false;
    }
    if (!connection_.roundTrip(ANSWER_LIMIT) || !decorError.empty()) {
        reason = decorError.empty() ? connection_.lossReason() : decorError;
        return false;
    }
    buffers_ = std::make_unique<ShmBuffers>(connection_.shm());
    if (!keyboard_.present()) {
        pendingNotice_ = "no keyboard";
        std::fprintf(stderr,
                     "ripplex: the Wayland compositor gives no keyboard (%s): keys "
                     "cannot be typed in the window\n",
                     connection_.seat() == nullptr ? "no seat" : "its seat has none");
    }
    return true;
}

void WaylandDisplay::videoModeChanged(int mode) {
    if (mode == PC_MODE_13H) {
        open();
    } else {
        close();
    }
}

void WaylandDisplay::poll() {
    if (surface_ == nullptr || connection_.lost()) {
        return;
    }
    if (!answer()) {
        lose();
        return;
    }
    keyboard_.repeatHeldKey();
    if (closeAsked_) {
        reportEnding(1); // closing the window ends the program as Esc does
    }
    if (ending()) {
        return;
    }
    if (!pendingNotice_.empty()) {
        showFailure(pendingNotice_); // in the title for a while, once the window shows
        pendingNotice_.clear();
    }
    present();
}

// Reads and handles what the compositor sent, sending what is queued.
bool WaylandDisplay::answer() {
    return connection_.dispatch() && decorError.empty();
}

void WaylandDisplay::showProgress(const std::string& text) {
    if (surface_ == nullptr || connection_.lost()) {
        return;
    }
    setTitle(escapeForTerminal(text));
    if (!answer()) {
        lose();
    }
}

// The host's notice in the title.
void WaylandDisplay::showNotice(const std::string& text) {
    if (frame_ == nullptr || connection_.lost()) {
        return;
    }
    setTitle(text);
}

// "Ripplex", or "Ripplex: <text>" (text already plain ASCII, as a notice is).
void WaylandDisplay::setTitle(const std::string& text) {
    const std::string title = text.empty() ? TITLE : std::string(TITLE) + ": " + text;
    libdecor_frame_set_title(frame_, title.c_str());
}

void WaylandDisplay::shutdown() {
    close();
    if (decor_ != nullptr && !connection_.lost()) {
        libdecor_unref(decor_);
    }
    decor_ = nullptr;
    buffers_.reset();
}

// The window at three times the screen's shown size, or less where the output is smaller, in
// full screen when asked; it is shown once the compositor has configured it.
void WaylandDisplay::open() {
    if (surface_ != nullptr || connection_.lost()) {
        return;
    }
    const int height = shownHeight(options_.fit.squarePixels);
    int scale = DEFAULT_SCALE;
    if (connection_.outputWidth() > 0 && connection_.outputHeight() > 0) {
        while (scale > 1 && (PC_SCREEN_WIDTH * scale > connection_.outputWidth() ||
                             height * scale > connection_.outputHeight())) {
            --scale;
        }
    }
    floatWidth_ = PC_SCREEN_WIDTH * scale;
    floatHeight_ = height * scale;
    width_ = floatWidth_;
    height_ = floatHeight_;
    configured_ = false;
    dirty_ = true;
    surface_ = wl_compositor_create_surface(connection_.compositor());
    static const wl_surface_listener outputs = {
        [](void* data, wl_surface*, wl_output* output) {
            self(data)->on_.push_back(output);
            self(data)->followOutputs();
        },
        [](void* data, wl_surface*, wl_output* output) {
            std::erase(self(data)->on_, output);
            self(data)->followOutputs();
        },
    };
    wl_surface_add_listener(surface_, &outputs, this);
    on_.clear();
    scale_ = 1;
    frame_ = libdecor_decorate(decor_, surface_, &FRAME, this);
    if (frame_ == nullptr) {
        fail("cannot open the window: libdecor made no frame");
        return;
    }
    libdecor_frame_set_app_id(frame_, APP_ID);
    setTitle("");
    libdecor_frame_set_min_content_size(frame_, PC_SCREEN_WIDTH / 2, height / 2);
    if (options_.fullScreen) {
        libdecor_frame_set_fullscreen(frame_, nullptr);
    }
    libdecor_frame_map(frame_);
    if (!connection_.dispatchUntil([this] { return configured_ || !decorError.empty(); },
                                   ANSWER_LIMIT) ||
        !decorError.empty()) {
        lose();
        return;
    }
    present();
}

void WaylandDisplay::close() {
    paletteShown_ = false;
    grownBy_ = grownHeightBy_ = 0;
    configured_ = false;
    if (connection_.lost()) {
        // The handles are only forgotten: the process ends soon after.
        frameDone_ = nullptr;
        frame_ = nullptr;
        surface_ = nullptr;
        return;
    }
    if (frameDone_ != nullptr) {
        wl_callback_destroy(frameDone_);
        frameDone_ = nullptr;
    }
    if (frame_ != nullptr) {
        libdecor_frame_unref(frame_);
        frame_ = nullptr;
    }
    if (buffers_) {
        buffers_->drop();
    }
    if (surface_ != nullptr) {
        wl_surface_destroy(surface_);
        surface_ = nullptr;
        connection_.flush();
    }
}

// The compositor's size for the window (none: the window's own), and its state.
void WaylandDisplay::configure(libdecor_configuration* configuration) {
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    if (libdecor_configuration_get_window_state(configuration, &state)) {
        fullScreen_ = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
    }
    int width = 0, height = 0;
    if (!libdecor_configuration_get_content_size(configuration, frame_, &width, &height) ||
        width <= 0 || height <= 0) {
        width = floatWidth_;
        height = floatHeight_;
    } else if (libdecor_frame_is_floating(frame_)) {
        floatWidth_ = width;
        floatHeight_ = height;
    }
    // A size beyond any screen (a compositor's mistake) is cut, so that the pixels' count stays
    // an int.
    width_ = std::min(width, MAX_SIDE);
    height_ = std::min(height, MAX_SIDE);
    commitSize(configuration);
    configured_ = true;
    dirty_ = true;
}

// Tells libdecor the content's size: in answer to a configuration, or of the window's own.
void WaylandDisplay::commitSize(libdecor_configuration* configuration) {
    libdecor_state* state = libdecor_state_new(width_, height_);
    libdecor_frame_commit(frame_, state, configuration);
    libdecor_state_free(state);
}

// The compositor went or broke the connection: the program is to end as closing the window
// ends it. A connection a signal shut says nothing: the signal ends the program at its next
// break check.
void WaylandDisplay::lose() {
    if (connection_.shutBySignal()) {
        close();
        return;
    }
    std::fprintf(
        stderr, "ripplex: the display was lost (%s)\n",
        escapeForTerminal(decorError.empty() ? connection_.lossReason() : decorError).c_str());
    close();
    reportEnding(1);
}

// A window that cannot be shown is as good as closed: the program is to end, with a message.
void WaylandDisplay::fail(const std::string& what) {
    std::fprintf(stderr, "ripplex: %s\n", what.c_str());
    close();
    reportEnding(1);
}

// The screen as it is now painted into staging_ (only what changed with keep); the part painted
// is stale in both buffers.
void WaylandDisplay::paint(bool keep) {
    const int width = pixelWidth(), height = pixelHeight();
    if (stagingWidth_ != width || stagingHeight_ != height) {
        staging_.assign(static_cast<std::size_t>(width) * height, 0);
        stagingWidth_ = width;
        stagingHeight_ = height;
        keep = false;
    }
    shown_.take();
    const OutputRect painted =
        painter_.paint(shown_.frame(), shown_.dac(), shown_.activity(), paletteShown_,
                       {staging_.data(), width, height, width * 4}, keep && !dirty_);
    dirty_ = false;
    buffers_->markStale(painted.x, painted.y, painted.width, painted.height);
}

// The scale of the outputs the window is on: drawn again at it when it changes.
void WaylandDisplay::followOutputs() {
    int scale = 1;
    for (const wl_output* output : on_) {
        scale = std::clamp(connection_.scaleOf(output), scale, MAX_SCALE);
    }
    // Buffer scales need version 3 of the surface.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) < 3) {
        scale = 1;
    }
    if (scale != scale_) {
        scale_ = scale;
        dirty_ = true;
    }
}

// Draws frame memory through the DAC once the compositor has shown the last picture (its frame
// callback), into a buffer it does not hold, and only when something changed.
void WaylandDisplay::present() {
    if (!configured_ || frameDone_ != nullptr || (!dirty_ && !shown_.changed())) {
        return;
    }
    std::string reason;
    ShmBuffer* buffer = buffers_->free(pixelWidth(), pixelHeight(), reason);
    if (buffer == nullptr) {
        if (!reason.empty()) {
            fail("cannot draw in the window: " + reason);
        }
        return; // both held: drawn once one is released
    }
    paint(true);
    const PixelSpan stale = buffer->stale;
    if (stale.empty()) {
        return;
    }
    for (int y = stale.y0; y < stale.y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * buffer->width;
        std::memcpy(buffer->pixels + row + stale.x0, staging_.data() + row + stale.x0,
                    static_cast<std::size_t>(stale.x1 - stale.x0) * 4);
    }
    buffer->stale = {};
    wl_surface_attach(surface_, buffer->buffer, 0, 0);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 3) {
        wl_surface_set_buffer_scale(surface_, scale_);
    }
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4) {
        wl_surface_damage_buffer(surface_, stale.x0, stale.y0, stale.x1 - stale.x0,
                                 stale.y1 - stale.y0);
    } else {
        wl_surface_damage(surface_, 0, 0, width_, height_);
    }
    static const wl_callback_listener done = {
        [](void* data, wl_callback* callback, std::uint32_t) {
            wl_callback_destroy(callback);
            self(data)->frameDone_ = nullptr;
        },
    };
    frameDone_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frameDone_, &done, this);
    wl_surface_commit(surface_);
    buffer->busy = true;
    if (!connection_.flush()) {
        lose();
    }
}

std::unique_ptr<Display> makeWaylandDisplay(const DisplayOptions& options, std::string& message) {
    auto display = std::make_unique<WaylandDisplay>(
        WaylandOptions{{options.squarePixels, options.integerScale},
                       parseYesNo(options.setting("fullscreen")).value_or(false)});
    std::string reason;
    if (!display->start(reason)) {
        message = "no Wayland compositor (" + escapeForTerminal(reason) + ")";
        return nullptr;
    }
    return display;
}

} // namespace host
