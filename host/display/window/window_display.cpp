#include "host/display/window/private/window_display.h"

#include "host/display/window/display_window.h"
#include "host/display/window/private/video_start.h"
#include "host/display/window/private/x11_connection.h"
#include "host/screen_geometry.h"
#include "host/terminal_text.h"
#include "pc/pc.h"

#include <cstdio>

namespace host {

namespace {

constexpr int DEFAULT_SCALE = 3; // the window first opens at three times the logical size
constexpr char TITLE[] = "Ripplex";

} // namespace

void WindowDisplay::videoModeChanged(int mode) {
    if (mode == PC_MODE_13H) {
        open();
    } else {
        close();
    }
}

void WindowDisplay::poll() {
    if (window_ == nullptr || videoGone()) {
        return;
    }
    SDL_Event event;
    while (!ending() && SDL_PollEvent(&event)) {
        handle(event);
    }
    if (ending()) {
        return;
    }
    present();
}

// The host's notice in the title.
void WindowDisplay::showNotice(const std::string& text) {
    if (window_ == nullptr || videoGone()) {
        return;
    }
    setTitle(text);
}

void WindowDisplay::showProgress(const std::string& text) {
    if (window_ == nullptr || videoGone()) {
        return;
    }
    setTitle(escapeForTerminal(text));
    SDL_PumpEvents(); // the title reaches the desktop, and the window stays answering it
}

// "Ripplex", or "Ripplex: <text>" (text already plain ASCII, as a notice is).
void WindowDisplay::setTitle(const std::string& text) {
    const std::string title = text.empty() ? TITLE : std::string(TITLE) + ": " + text;
    SDL_SetWindowTitle(window_, title.c_str());
}

void WindowDisplay::shutdown() {
    close();
    if (!videoGone()) {
        watchConnectionOf(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void WindowDisplay::open() {
    if (window_ != nullptr || videoGone()) {
        return;
    }
    const int height = shownHeight(options_.squarePixels);
    int scale = DEFAULT_SCALE;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (scale > 1 && (PC_SCREEN_WIDTH * scale > usable.w || height * scale > usable.h)) {
            --scale;
        }
    }
    window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               PC_SCREEN_WIDTH * scale, height * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (options_.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window_ == nullptr) {
        fail("cannot open the window");
        return;
    }
    SDL_SetWindowMinimumSize(window_, PC_SCREEN_WIDTH / 2, height / 2);
    watchConnectionOf(window_);
    presenter_.open(window_);
    if (ending()) {
        return;
    }
    SDL_DisplayMode mode;
    int refresh = 60;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = mode.refresh_rate;
    }
    refreshInterval_ =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refresh));
    SDL_StartTextInput();
    dirty_ = true;
    present();
}

// After a lost or shut display the handles are only forgotten: the process ends soon after.
void WindowDisplay::close() {
    paletteShown_ = false;
    grownBy_ = 0;
    grownHeightBy_ = 0;
    if (videoGone()) {
        presenter_.forget();
        window_ = nullptr;
        return;
    }
    presenter_.close();
    if (window_ != nullptr) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

// A window that cannot be shown is as good as closed: the program is to end, with a message.
void WindowDisplay::fail(const char* what) {
    std::fprintf(stderr, "ripplex: %s: %s\n", what, SDL_GetError());
    close();
    reportEnding(1);
}

// Draws frame memory through the DAC, at most once per refresh of the host's display and only
// when something changed.
void WindowDisplay::present() {
    if (window_ == nullptr) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now - lastPresent_ < refreshInterval_) {
        return;
    }
    if (!dirty_ && !shown_.changed()) {
        return;
    }
    lastPresent_ = now;
    snapshot();
    if (!presenter_.present(shown())) {
        dirty_ = true; // resized in between: drawn again at the new size
    }
}

// What is about to be shown: frame memory and the DAC as they are now.
void WindowDisplay::snapshot() {
    shown_.take();
    if (dirty_) {
        presenter_.repaintWhole();
    }
    dirty_ = false;
}

std::unique_ptr<Display> makeWindowDisplay(const DisplayOptions& options, std::string& message) {
    catchDisplayLoss();
    std::string error;
    if (!startVideo(error)) {
        message = "no graphical display (" + escapeForTerminal(error) + ")";
        return nullptr;
    }
    return std::make_unique<WindowDisplay>(
        WindowOptions{options.squarePixels, options.integerScale,
                      parseYesNo(options.setting("fullscreen")).value_or(false)});
}

} // namespace host
