/*
 * Turns a seat's keyboard events into calls of handler_, each with a key symbol, its UTF-8 text
 * and whether Ctrl and Alt are down. The seat's capabilities create or destroy the wl_keyboard;
 * its keymap event builds keymap_ and state_, modifier events update state_, and presses are
 * looked up there. While state_ is null, keys are dropped. The compositor gives only the rate and
 * delay of repeats, so key() notes the held key and repeatHeldKey() has to be called regularly to
 * send them.
 */
#include "host/display/wayland/private/wayland_keyboard.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace host {

namespace {

// Key codes on the wire are evdev's; xkbcommon's are eight more.
constexpr std::uint32_t XKB_OFFSET = 8;

WaylandKeyboard* self(void* data) {
    return static_cast<WaylandKeyboard*>(data);
}

} // namespace

const wl_seat_listener WaylandKeyboard::SEAT = {
    [](void* data, wl_seat*, std::uint32_t abilities) { self(data)->capabilities(abilities); },
    [](void*, wl_seat*, const char*) {},
};

// The entries stand in the protocol's order: keymap, enter, leave, key, modifiers, repeat info.
// Keys already down on enter are ignored; leave clears held_, or the key would go on repeating in
// a window without the focus.
const wl_keyboard_listener WaylandKeyboard::KEYBOARD = {
    [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        self(data)->keymap(format, fd, size);
    },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { self(data)->held_ = 0; },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
       std::uint32_t state) { self(data)->key(key, state); },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked, std::uint32_t group) {
        if (self(data)->state_ != nullptr) {
            xkb_state_update_mask(self(data)->state_, depressed, latched, locked, 0, 0, group);
        }
    },
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        // A negative value counts as 0, and a rate of 0 turns repeating off.
        self(data)->rate_ = std::max(0, rate);
        self(data)->delay_ = std::max(0, delay);
    },
};

WaylandKeyboard::~WaylandKeyboard() {
    if (keyboard_ != nullptr) {
        wl_keyboard_destroy(keyboard_);
    }
    dropKeymap();
    if (context_ != nullptr) {
        xkb_context_unref(context_);
    }
}

void WaylandKeyboard::attach(wl_seat* seat) {
    seat_ = seat;
    wl_seat_add_listener(seat_, &SEAT, this);
}

void WaylandKeyboard::capabilities(std::uint32_t abilities) {
    const bool has = (abilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &KEYBOARD, this);
    } else if (!has && keyboard_ != nullptr) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        // No release can come from a destroyed keyboard, so the held key is forgotten here.
        held_ = 0;
    }
}

void WaylandKeyboard::dropKeymap() {
    if (state_ != nullptr) {
        xkb_state_unref(state_);
        state_ = nullptr;
    }
    if (keymap_ != nullptr) {
        xkb_keymap_unref(keymap_);
        keymap_ = nullptr;
    }
}

// The compositor's keymap as text in shared memory; one that cannot be read leaves the keys
// without meaning (ignored) until the next.
void WaylandKeyboard::keymap(std::uint32_t format, int fd, std::uint32_t size) {
    dropKeymap();
    held_ = 0;
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    // The mapping is private because from version 7 of the seat a shared one may fail.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The descriptor is this client's to close on every path; the mapping outlives it.
    close(fd);
    if (text == MAP_FAILED) {
        return;
    }
    if (context_ == nullptr) {
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    }
    if (context_ != nullptr) {
        const char* chars = static_cast<const char*>(text);
        // The size normally counts a closing NUL, which strnlen leaves out; it also keeps the read
        // within the mapping if there is none.
        keymap_ =
            xkb_keymap_new_from_buffer(context_, chars, strnlen(chars, size),
                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    munmap(text, size);
    if (keymap_ != nullptr) {
        state_ = xkb_state_new(keymap_);
    }
}

void WaylandKeyboard::key(std::uint32_t key, std::uint32_t state) {
    if (state_ == nullptr) {
        return;
    }
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
        // held_ is the key's code plus one, so that 0 can mean no key: code 30 is held as 31.
        // Releasing a different key leaves the repeat running.
        if (held_ == key + 1) {
            held_ = 0;
        }
        return;
    }
    press(key, false);
    if (rate_ > 0 && xkb_keymap_key_repeats(keymap_, key + XKB_OFFSET)) {
        held_ = key + 1;
        nextRepeat_ = Clock::now() + std::chrono::milliseconds(delay_);
    } else {
        held_ = 0;
    }
}

void WaylandKeyboard::press(std::uint32_t key, bool repeat) {
    const xkb_keycode_t code = key + XKB_OFFSET;
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state_, code);
    char text[64] = {};
    xkb_state_key_get_utf8(state_, code, text, sizeof text);
    // The answer is -1 where the keymap has no such modifier, hence the test for more than 0.
    const bool ctrl =
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    const bool alt =
        xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    handler_(symbol, text, ctrl, alt, repeat);
}

// After a pause longer than the repeats' interval (the program busy), one repeat, not a burst.
void WaylandKeyboard::repeatHeldKey() {
    if (held_ == 0 || state_ == nullptr || rate_ <= 0) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < nextRepeat_) {
        return;
    }
    const auto interval = std::chrono::microseconds(1000000 / rate_);
    // At a rate of 25 the interval is 40 ms: a repeat due at 1000 ms and sent at 1010 puts the
    // next at 1040, keeping the pace, while one sent at 1200 puts it at 1200, dropping those
    // missed.
    nextRepeat_ = std::max(nextRepeat_ + interval, now);
    press(held_ - 1, true);
}

} // namespace host
