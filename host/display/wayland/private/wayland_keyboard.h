// The seat's keyboard: its keymap and modifiers through xkbcommon, and the repeat of a held key,
// which on Wayland is the client's to make (at the rate and delay the compositor tells).
#pragma once

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace host {

class WaylandKeyboard {
  public:
    // Told of each press and repeat: the key's symbol, the text it types (UTF-8), Ctrl and Alt.
    using Handler = std::function<void(xkb_keysym_t symbol, const std::string& text, bool ctrl,
                                       bool alt, bool repeat)>;
    explicit WaylandKeyboard(Handler handler) : handler_(std::move(handler)) {}
    ~WaylandKeyboard();
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    // Follows the seat's abilities: its keyboard is taken when it has one.
    void attach(wl_seat* seat);
    bool present() const { return keyboard_ != nullptr; }
    // The repeats of the held key that are due.
    void repeatHeldKey();

  private:
    using Clock = std::chrono::steady_clock;
    static const wl_seat_listener SEAT;
    static const wl_keyboard_listener KEYBOARD;

    void capabilities(std::uint32_t abilities);
    void keymap(std::uint32_t format, int fd, std::uint32_t size);
    void key(std::uint32_t key, std::uint32_t state);
    void press(std::uint32_t key, bool repeat);
    void dropKeymap();

    Handler handler_;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    int rate_ = 25;          // repeats a second; 0 for none
    int delay_ = 600;        // milliseconds before the first
    std::uint32_t held_ = 0; // the held key that repeats, plus one; 0 for none
    Clock::time_point nextRepeat_{};
};

} // namespace host
