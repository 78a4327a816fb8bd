// The Wayland display: open while the screen is in mode 13h. Its parts by concern:
// wayland_display.cpp (starting, the window, the present loop), wayland_keys.cpp (the keys and
// the host's keys), wayland_screenshot.cpp (F12); the connection is wayland_connection.h's,
// the keyboard wayland_keyboard.h's, the pixels wayland_buffers.h's.
#pragma once

#include "host/display/display.h"
#include "host/display/wayland/private/wayland_buffers.h"
#include "host/display/wayland/private/wayland_connection.h"
#include "host/display/wayland/private/wayland_keyboard.h"
#include "host/display/window/display_window.h"
#include "host/display/window/window_paint.h"
#include "host/media/screenshot.h"
#include "pc/machine.h"

#include <libdecor.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class WaylandDisplay : public Display {
  public:
    explicit WaylandDisplay(const WindowOptions& options);
    ~WaylandDisplay() override;

    // Connects to the compositor; false with the reason when the display cannot be had.
    bool start(std::string& reason);

    void videoModeChanged(int mode) override;
    void poll() override;
    void shutdown() override;
    void showProgress(const std::string& text) override;

  private:
    using Clock = std::chrono::steady_clock;
    static libdecor_frame_interface FRAME;

    void open();
    void close();
    void configure(libdecor_configuration* configuration);
    void commitSize(libdecor_configuration* configuration);
    bool answer();
    [[noreturn]] void lose();
    [[noreturn]] void fail(const std::string& what);
    void present();
    bool changed() const;
    void snapshot();
    void paint(bool keep);

    void key(xkb_keysym_t symbol, const std::string& text, bool ctrl, bool alt, bool repeat);
    void hostKey(HostKey key);
    void toggleFullScreen();
    void togglePaletteView();
    void screenshot();
    void showNotice();
    void showInTitle(const std::string& text);
    void setTitle(const std::string& text);

    WindowOptions options_;
    WaylandConnection connection_;
    libdecor* decor_ = nullptr;
    WaylandKeyboard keyboard_;
    std::unique_ptr<ShmBuffers> buffers_;
    wl_surface* surface_ = nullptr;
    libdecor_frame* frame_ = nullptr;
    wl_callback* frameDone_ = nullptr; // the compositor's next frame, awaited before a present
    bool configured_ = false;
    bool closeAsked_ = false;
    bool fullScreen_ = false;
    int width_ = 0, height_ = 0;           // the window's content, in pixels
    int floatWidth_ = 0, floatHeight_ = 0; // its size when neither full screen nor maximized

    // What is shown, painted whole into staging_ and copied into a free buffer.
    WindowPainter painter_{options_};
    std::vector<std::uint32_t> staging_;
    int stagingWidth_ = 0, stagingHeight_ = 0;
    bool dirty_ = true;
    std::uint8_t shown_[PC_FRAME_BYTES] = {};
    pc::DacTable shownDac_{};
    std::uint64_t shownWrites_ = 0;
    bool paletteShown_ = false;
    int grownBy_ = 0, grownHeightBy_ = 0; // how much the view widened and heightened the window

    // A notice shown in the title for a moment: the saved one's serial last shown, and until when.
    std::uint64_t noticeSerial_ = savedNotice().serial;
    std::string pendingNotice_;
    Clock::time_point titleUntil_{};
    bool titleChanged_ = false;
};

} // namespace host
