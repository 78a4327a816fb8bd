// The Wayland display: open while the screen is in mode 13h. Its parts by concern:
// wayland_display.cpp (starting, the window, the present loop), wayland_keys.cpp (the keys and
// the host's keys), wayland_screenshot.cpp (F12); the connection is wayland_connection.h's,
// the keyboard wayland_keyboard.h's, the pixels wayland_buffers.h's.
#pragma once

#include "host/display/display.h"
#include "host/display/picture_paint.h"
#include "host/display/picture_place.h"
#include "host/display/screen_changes.h"
#include "host/display/wayland/private/wayland_buffers.h"
#include "host/display/wayland/private/wayland_connection.h"
#include "host/display/wayland/private/wayland_keyboard.h"
#include "host/media/screenshot.h"

#include <libdecor.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct WaylandOptions {
    PictureFit fit;
    bool fullScreen = false; // opens in full screen
};

class WaylandDisplay : public Display {
  public:
    explicit WaylandDisplay(const WaylandOptions& options);
    ~WaylandDisplay() override;

    // Connects to the compositor; false with the reason when the display cannot be had.
    bool start(std::string& reason);

    void videoModeChanged(int mode) override;
    void poll() override;
    void shutdown() override;
    void showProgress(const std::string& text) override;
    void showNotice(const std::string& text) override;
    void screenshot() override;
    void togglePaletteView() override;
    void toggleFullScreen() override;

  private:
    static libdecor_frame_interface FRAME;

    void open();
    void close();
    void configure(libdecor_configuration* configuration);
    void commitSize(libdecor_configuration* configuration);
    bool answer();
    void lose();
    void fail(const std::string& what);
    void present();
    void paint(bool keep);

    void key(xkb_keysym_t symbol, const std::string& text, bool ctrl, bool alt, bool repeat);
    void setTitle(const std::string& text);

    WaylandOptions options_;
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
    // The window's content in the compositor's units, and its size when neither full screen nor
    // maximized; its pixels are scale_ times as many each way, the largest scale of the outputs
    // it is on (sharp on a high-DPI output).
    int width_ = 0, height_ = 0;
    int floatWidth_ = 0, floatHeight_ = 0;
    int scale_ = 1;
    std::vector<wl_output*> on_; // the outputs the window is on
    int pixelWidth() const { return width_ * scale_; }
    int pixelHeight() const { return height_ * scale_; }
    void followOutputs();

    // What is shown, painted into staging_ (only what changed) and copied into a free buffer.
    PicturePainter painter_{options_.fit};
    std::vector<std::uint32_t> staging_;
    int stagingWidth_ = 0, stagingHeight_ = 0;
    bool dirty_ = true;   // staging_ is to be painted whole
    ScreenChanges shown_; // the screen as last painted
    bool paletteShown_ = false;
    int grownBy_ = 0, grownHeightBy_ = 0; // how much the view widened and heightened the window
    std::string pendingNotice_;           // for the host's notice at the first poll
};

} // namespace host
