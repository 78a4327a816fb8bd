// The window display: open while the screen is in mode 13h. Its parts by concern:
// window_display.cpp (opening, closing, the present loop), window_events.cpp (events and keys),
// window_palette_view.cpp (the room the palette view takes), window_screenshot.cpp (F12); the
// drawing is the presenter's (window_presenter.h), the X connection's loss x11_connection.h's.
#pragma once

#include "host/display/display.h"
#include "host/display/screen_changes.h"
#include "host/display/window/display_window.h"
#include "host/display/window/private/window_presenter.h"
#include "host/media/screenshot.h"
#include "pc/machine.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace host {

class WindowDisplay : public Display {
  public:
    explicit WindowDisplay(const WindowOptions& options) : options_(options) {}
    ~WindowDisplay() override { close(); }

    void videoModeChanged(int mode) override;
    void poll() override;
    void shutdown() override;
    void showProgress(const std::string& text) override;
    void showNotice(const std::string& text) override;
    void screenshot() override;
    void togglePaletteView() override;
    void toggleFullScreen() override;

  private:
    using Clock = std::chrono::steady_clock;

    void open();
    void close();
    void fail(const char* what);
    void present();
    void snapshot();
    ShownScreen shown() const { return {shown_.frame(), shown_.dac(), paletteShown_}; }

    void handle(const SDL_Event& event);
    void key(SDL_Keycode code, std::uint16_t modifiers, bool repeat);
    void setTitle(const std::string& text);

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    WindowPresenter presenter_{options_, [this](const char* what) { fail(what); }};
    Clock::duration refreshInterval_{};
    Clock::time_point lastPresent_{};
    bool dirty_ = true;
    ScreenChanges shown_; // the screen as last presented
    bool paletteShown_ = false;
    int grownBy_ = 0;       // how much the view widened the window
    int grownHeightBy_ = 0; // and heightened it
};

} // namespace host
