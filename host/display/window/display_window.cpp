#include "host/display/window/display_window.h"

#include "host/display/keymap_cp437.h"
#include "host/display/palette_view.h"
#include "host/display/window/keymap_window.h"
#include "host/display/window/window_drivers.h"
#include "host/display/window/window_paint.h"
#include "host/display/window/window_scale.h"
#include "host/display/window/x11_errors.h"
#include "host/media/png_write.h"
#include "host/media/screen_colours.h"
#include "host/media/screenshot.h"
#include "host/terminal_text.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/signals.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEFAULT_SCALE = 3; // the window first opens at three times the logical size

// Set when the X connection broke or the window went: from then on no SDL video call is made,
// since SDL would wait for ever on the connection (to see the window unmapped, for one).
bool displayLost = false;

// The X connection once the window has opened on X11, and whether a signal has shut it.
volatile std::sig_atomic_t xConnection = -1;
volatile std::sig_atomic_t xConnectionShut = 0;

// A signal shuts the X connection, so that a wait on a server that has stopped answering ends at
// once, in the I/O error handler, and the signal is honoured there.
void shutXConnection() {
    if (xConnection >= 0) {
        xConnectionShut = 1;
        shutdown(xConnection, SHUT_RDWR);
    }
}

bool videoGone() {
    return displayLost || xConnectionShut != 0;
}

// Ends the program as closing the window does, or as the signal that shut the connection does,
// from inside the X library's error handler, which is never returned to.
[[noreturn]] void loseDisplay(const std::string& reason) {
    displayLost = true;
    pcCheckBreak();
    if (xConnectionShut == 0) {
        std::fprintf(stderr, "ripplex: the display was lost (%s)\n", reason.c_str());
    }
    pcExit(1);
}

bool startDriver(const char* driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Starts SDL's video on a real graphical display: the driver that SDL_VIDEODRIVER names, or
// else the first of X11, Wayland and the kernel's display that the environment shows signs of.
// SDL's dummy and off-screen drivers draw nowhere, so they count only when asked for by name;
// drivers without signs are not tried, since their libraries complain on standard error.
bool initVideo(std::string& error) {
    // The host's own SIGINT and SIGTERM handling stays in force.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // No OpenGL anywhere in the window (see the renderer), not even behind its framebuffer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const host::WindowDrivers drivers = host::windowDriversInReach();
    if (drivers.named) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    for (const char* driver : drivers.tried) {
        if (startDriver(driver)) {
            return true;
        }
        error = SDL_GetError();
    }
    return false;
}

int logicalHeight(const host::WindowOptions& options) {
    return options.squarePixels ? PC_SCREEN_HEIGHT : host::ASPECT_HEIGHT;
}

class WindowDisplay : public host::Display {
  public:
    explicit WindowDisplay(const host::WindowOptions& options) : options_(options) {}
    ~WindowDisplay() override { close(); }

    void videoModeChanged(int mode) override {
        if (mode == PC_MODE_13H) {
            open();
        } else {
            close();
        }
    }

    void poll() override {
        if (window_ == nullptr || videoGone()) {
            return;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handle(event);
        }
        present();
    }

    void shutdown() override {
        close();
        if (!videoGone()) {
            xConnection = -1;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

  private:
    void open() {
        if (window_ != nullptr || videoGone()) {
            return;
        }
        const int height = logicalHeight(options_);
        int scale = DEFAULT_SCALE;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            while (scale > 1 && (PC_SCREEN_WIDTH * scale > usable.w || height * scale > usable.h)) {
                --scale;
            }
        }
        window_ = SDL_CreateWindow("Ripplex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   PC_SCREEN_WIDTH * scale, height * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_ == nullptr) {
            fail("cannot open the window");
            return;
        }
        SDL_SetWindowMinimumSize(window_, PC_SCREEN_WIDTH / 2, height / 2);
        xConnection = host::x11ConnectionOf(window_);
        // Painted straight into the window's own framebuffer (shared memory on X11) where its
        // pixels are 32-bit 0xRRGGBB: no renderer, no copy between. Otherwise SDL draws.
        direct_ = paintable(SDL_GetWindowPixelFormat(window_));
        if (!direct_) {
            openRenderer();
        }
        SDL_DisplayMode mode;
        int refresh = 60;
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
            refresh = mode.refresh_rate;
        }
        refreshInterval_ = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / refresh));
        SDL_StartTextInput();
        dirty_ = true;
        present();
    }

    // The software renderer, without vsync: presenting must never hold the program up, and the
    // program's OpenGL is Mesa's off-screen library in this same process, whose dispatch an
    // OpenGL renderer for the window would share and overturn.
    void openRenderer() {
        direct_ = false;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            fail("cannot draw in the window");
        }
        screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
        if (screen_ == nullptr) {
            fail("cannot draw in the window");
        }
        SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    }

    // After a lost or shut display the handles are only forgotten: the process ends soon after.
    void close() {
        paletteShown_ = false;
        grownBy_ = 0;
        if (videoGone()) {
            whole_ = prescaled_ = screen_ = paletteView_ = nullptr;
            renderer_ = nullptr;
            window_ = nullptr;
            return;
        }
        if (whole_ != nullptr) {
            SDL_DestroyTexture(whole_);
            whole_ = nullptr;
        }
        if (prescaled_ != nullptr) {
            SDL_DestroyTexture(prescaled_);
            prescaled_ = nullptr;
        }
        if (paletteView_ != nullptr) {
            SDL_DestroyTexture(paletteView_);
            paletteView_ = nullptr;
        }
        if (screen_ != nullptr) {
            SDL_DestroyTexture(screen_);
            screen_ = nullptr;
        }
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (window_ != nullptr) {
            SDL_StopTextInput();
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
    }

    // A window that cannot be shown is as good as closed: the program ends with a message.
    [[noreturn]] void fail(const char* what) {
        std::fprintf(stderr, "ripplex: %s: %s\n", what, SDL_GetError());
        close();
        pcExit(1);
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            pcExit(1); // closing the window ends the program as Esc does
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                pcExit(1);
            }
            dirty_ = true; // exposed, resized, moved between monitors: draw again
            break;
        case SDL_TEXTINPUT:
            for (char byte : host::cp437FromUtf8(event.text.text)) {
                pc::typeKey(static_cast<std::uint8_t>(byte));
            }
            break;
        case SDL_KEYDOWN:
            key(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
            break;
        default:
            break;
        }
    }

    void key(SDL_Keycode code, std::uint16_t modifiers, bool repeat) {
        host::WindowKey key = host::translateWindowKey(code, modifiers);
        switch (key.action) {
        case host::WindowKeyAction::type:
            for (int i = 0; i < key.count; ++i) {
                pc::typeKey(key.bytes[i]);
            }
            break;
        case host::WindowKeyAction::screenshot:
            if (!repeat) {
                screenshot();
            }
            break;
        case host::WindowKeyAction::paletteView:
            if (!repeat) {
                togglePaletteView();
            }
            break;
        case host::WindowKeyAction::toggleFullscreen:
            if (!repeat) {
                bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                dirty_ = true;
            }
            break;
        case host::WindowKeyAction::none:
            break;
        }
    }

    // Draws frame memory through the DAC, at most once per refresh of the host's display and
    // only when something changed.
    void present() {
        const Clock::time_point now = Clock::now();
        if (now - lastPresent_ < refreshInterval_) {
            return;
        }
        const pc::DacTable& dac = pc::dacTable();
        const std::uint8_t* frame = pcFrameMemory();
        const std::uint64_t writes = pc::dacActivity().entryWrites;
        if (!dirty_ && dac == shownDac_ && writes == shownWrites_ &&
            std::memcmp(frame, shown_, PC_FRAME_BYTES) == 0) {
            return;
        }
        lastPresent_ = now;
        snapshot();
        host::OutputRect painted;
        if (paintSurface(painted)) {
            const SDL_Rect update = {painted.x, painted.y, painted.width, painted.height};
            if (update.w > 0 && update.h > 0 &&
                SDL_UpdateWindowSurfaceRects(window_, &update, 1) != 0) {
                dirty_ = true; // resized in between: drawn again at the new size
            }
            return;
        }
        draw();
        SDL_RenderPresent(renderer_);
    }

    // What is about to be shown: frame memory and the DAC as they are now.
    void snapshot() {
        std::memcpy(shown_, pcFrameMemory(), PC_FRAME_BYTES);
        shownDac_ = pc::dacTable();
        shownWrites_ = pc::dacActivity().entryWrites;
        repaint_ = repaint_ || dirty_;
        dirty_ = false;
    }

    static bool paintable(std::uint32_t format) {
        return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    }

    // The whole output painted into the window's framebuffer; false when the window draws
    // through the renderer, which it does from the first time the framebuffer cannot be had.
    bool paintSurface(host::OutputRect& painted) {
        if (!direct_) {
            return false;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr || !paintable(surface->format->format) ||
            (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)) {
            openRenderer();
            return false;
        }
        // Only what changed is painted again while the framebuffer holds the last paint: the
        // same one, and nothing since (exposed, resized, toggled) made the window dirty.
        const bool keep = surface == painted_ && surface->w == paintedWidth_ &&
                          surface->h == paintedHeight_ && !repaint_;
        painted = painter_.paint(
            shown_, shownDac_, pc::dacActivity(), paletteShown_,
            {static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch},
            keep);
        painted_ = surface;
        paintedWidth_ = surface->w;
        paintedHeight_ = surface->h;
        repaint_ = false;
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
        return true;
    }

    // Draws the screen, and the palette view when shown, into the renderer's back buffer.
    void draw() {
        int outWidth = 0, outHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
        if (drawWhole(outWidth, outHeight)) {
            return;
        }
        std::uint32_t colours[256];
        host::entryColours(shownDac_, colours);
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch) != 0) {
            return;
        }
        for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                         static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
                row[x] = colours[shown_[y * PC_SCREEN_WIDTH + x]];
            }
        }
        SDL_UnlockTexture(screen_);

        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (paletteShown_) {
            // The view takes the right of the window, the screen keeps its shape in the rest.
            const host::ViewPlace place = host::placePaletteView(outWidth, outHeight);
            const SDL_Rect view = {place.x, place.y, host::PALETTE_VIEW_WIDTH * place.scale,
                                   host::PALETTE_VIEW_HEIGHT * place.scale};
            drawPaletteView(view);
            outWidth = view.x;
        }
        host::PictureRect place = host::placePicture(outWidth, outHeight, options_);
        SDL_Rect target = {place.x, place.y, place.width, place.height};
        SDL_Texture* source = prescale(place.preScale);
        SDL_RenderCopy(renderer_, source, nullptr, &target);
    }

    void drawPaletteView(const SDL_Rect& place) {
        if (paletteView_ == nullptr) {
            paletteView_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  host::PALETTE_VIEW_WIDTH, host::PALETTE_VIEW_HEIGHT);
            if (paletteView_ == nullptr) {
                return;
            }
            SDL_SetTextureScaleMode(paletteView_, SDL_ScaleModeNearest);
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(paletteView_, nullptr, &pixels, &pitch) != 0) {
            return;
        }
        host::drawPaletteView(static_cast<std::uint32_t*>(pixels), pitch / 4, shownDac_, shown_,
                              pc::dacActivity());
        SDL_UnlockTexture(paletteView_);
        SDL_RenderCopy(renderer_, paletteView_, nullptr, &place);
    }

    // Shows or hides the view: the window grows to the right by the view's width, moving left
    // where the desktop would cut it off, and shrinks back by as much. Full screen, the view
    // takes its room from the screen; a window still grown from before is not grown again.
    void togglePaletteView() {
        paletteShown_ = !paletteShown_;
        dirty_ = true;
        lastPresent_ = {};
        if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            return;
        }
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        if (!paletteShown_) {
            SDL_SetWindowSize(window_, std::max(PC_SCREEN_WIDTH / 2, width - grownBy_), height);
            grownBy_ = 0;
            return;
        }
        if (grownBy_ > 0) {
            return;
        }
        grownBy_ = host::PALETTE_VIEW_WIDTH * std::max(1, height / host::PALETTE_VIEW_HEIGHT);
        SDL_SetWindowSize(window_, width + grownBy_, height);
        SDL_Rect usable;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) == 0 &&
            x + width + grownBy_ > usable.x + usable.w) {
            SDL_SetWindowPosition(window_,
                                  std::max(usable.x, usable.x + usable.w - width - grownBy_), y);
        }
    }

    // F12: the screen alone, and with the palette view shown a second file of the window as
    // displayed.
    void screenshot() {
        if (!paletteShown_) {
            host::takeScreenshot();
            return;
        }
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        bool read = false;
        snapshot();
        host::OutputRect painted;
        if (paintSurface(painted)) {
            SDL_Surface* surface = SDL_GetWindowSurface(window_);
            width = surface->w;
            height = surface->h;
            rgb.resize(static_cast<std::size_t>(width) * height * 3);
            read = SDL_ConvertPixels(width, height, surface->format->format, surface->pixels,
                                     surface->pitch, SDL_PIXELFORMAT_RGB24, rgb.data(),
                                     width * 3) == 0;
            SDL_UpdateWindowSurface(window_);
        } else {
            SDL_GetRendererOutputSize(renderer_, &width, &height);
            rgb.resize(static_cast<std::size_t>(width) * height * 3);
            draw();
            read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(),
                                        width * 3) == 0;
            SDL_RenderPresent(renderer_);
        }
        const std::string readError = read ? "" : SDL_GetError();
        auto writeView = [&](const std::string& path, std::string& why) {
            if (!read) {
                why = readError;
                return false;
            }
            return host::writeRgbPng(path, rgb.data(), width, height, why);
        };
        std::string name, reason, viewReason;
        if (!host::writeScreenshot(name, reason, writeView, &viewReason)) {
            pc::noteFileFailure();
            std::fprintf(stderr, "ripplex: cannot write screenshot: %s\n", reason.c_str());
            return;
        }
        const std::string viewName = name.substr(0, name.size() - 4) + "-view.png";
        if (viewReason.empty()) {
            std::fprintf(stderr, "ripplex: screenshot %s and %s\n", name.c_str(), viewName.c_str());
        } else {
            pc::noteFileFailure();
            std::fprintf(stderr, "ripplex: screenshot %s; cannot write %s: %s\n", name.c_str(),
                         viewName.c_str(), viewReason.c_str());
        }
    }

    // The whole output painted into a streaming texture of its size, which the renderer then
    // only copies: one pass over the window's pixels instead of the renderer's two scalings.
    // False, with nothing drawn, when no such texture can be had; the renderer's own scaling
    // draws then.
    bool drawWhole(int outWidth, int outHeight) {
        if (outWidth <= 0 || outHeight <= 0) {
            return false;
        }
        if (whole_ == nullptr || wholeWidth_ != outWidth || wholeHeight_ != outHeight) {
            if (whole_ != nullptr) {
                SDL_DestroyTexture(whole_);
            }
            whole_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, outWidth, outHeight);
            wholeWidth_ = outWidth;
            wholeHeight_ = outHeight;
            if (whole_ == nullptr) {
                return false;
            }
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(whole_, nullptr, &pixels, &pitch) != 0) {
            return false;
        }
        painter_.paint(shown_, shownDac_, pc::dacActivity(), paletteShown_,
                       {static_cast<std::uint32_t*>(pixels), outWidth, outHeight, pitch});
        SDL_UnlockTexture(whole_);
        SDL_RenderCopy(renderer_, whole_, nullptr, nullptr);
        return true;
    }

    // The picture enlarged by a whole number with sharp pixels, for the final smooth fit;
    // the picture itself when the renderer cannot draw into textures or no fit follows.
    SDL_Texture* prescale(int factor) {
        if (factor <= 1 || options_.integerScale || !SDL_RenderTargetSupported(renderer_)) {
            return screen_;
        }
        if (prescaled_ == nullptr || prescaledFactor_ != factor) {
            if (prescaled_ != nullptr) {
                SDL_DestroyTexture(prescaled_);
            }
            prescaled_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  PC_SCREEN_WIDTH * factor, PC_SCREEN_HEIGHT * factor);
            prescaledFactor_ = factor;
            if (prescaled_ == nullptr) {
                return screen_;
            }
            SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
        }
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        return prescaled_;
    }

    host::WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;
    SDL_Texture* prescaled_ = nullptr;
    int prescaledFactor_ = 0;
    SDL_Texture* whole_ = nullptr; // the screen's part of the output, for drawWhole
    int wholeWidth_ = 0;
    int wholeHeight_ = 0;
    host::WindowPainter painter_{options_};
    bool direct_ = false;            // painted into the window's framebuffer, no renderer
    SDL_Surface* painted_ = nullptr; // the framebuffer last painted, and its size
    int paintedWidth_ = 0;
    int paintedHeight_ = 0;
    bool repaint_ = true; // the window must be painted whole
    Clock::duration refreshInterval_{};
    Clock::time_point lastPresent_{};
    bool dirty_ = true;
    std::uint8_t shown_[PC_FRAME_BYTES] = {};
    pc::DacTable shownDac_{};
    std::uint64_t shownWrites_ = 0;
    SDL_Texture* paletteView_ = nullptr;
    bool paletteShown_ = false;
    int grownBy_ = 0; // how much the view widened the window
};

} // namespace

namespace host {

std::unique_ptr<Display> makeWindowDisplay(const WindowOptions& options, std::string& message) {
    catchX11Failures(loseDisplay);
    pc::setSignalWake(shutXConnection);
    std::string error;
    if (!initVideo(error)) {
        message = "ripplex: RIPPLEX_DISPLAY=\"window\": no graphical display (" +
                  escapeForTerminal(error) + ")";
        return nullptr;
    }
    return std::make_unique<WindowDisplay>(options);
}

PictureRect placePicture(int outWidth, int outHeight, const WindowOptions& options) {
    PictureRect place;
    const int width = PC_SCREEN_WIDTH;
    const int height = logicalHeight(options);
    if (outWidth <= 0 || outHeight <= 0) {
        return place;
    }
    if (options.integerScale) {
        int factor = std::max(1, std::min(outWidth / width, outHeight / height));
        place.width = width * factor;
        place.height = height * factor;
        place.preScale = factor;
    } else {
        // The largest picture of the right shape that fits, centred.
        if (static_cast<long long>(outWidth) * height <=
            static_cast<long long>(outHeight) * width) {
            place.width = outWidth;
            place.height = static_cast<int>(static_cast<long long>(outWidth) * height / width);
        } else {
            place.height = outHeight;
            place.width = static_cast<int>(static_cast<long long>(outHeight) * width / height);
        }
        place.preScale =
            std::max(1, std::min(place.width / PC_SCREEN_WIDTH, place.height / PC_SCREEN_HEIGHT));
    }
    place.x = (outWidth - place.width) / 2;
    place.y = (outHeight - place.height) / 2;
    return place;
}

} // namespace host
