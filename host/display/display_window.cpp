#include "display_window.h"

#include "keymap_cp437.h"
#include "keymap_window.h"
#include "machine.h"
#include "pc.h"
#include "screen_colours.h"
#include "screenshot.h"
#include "signals.h"
#include "terminal_text.h"
#include "x11_errors.h"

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

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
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
    if (isSet("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }
    std::vector<const char*> candidates;
    if (isSet("DISPLAY")) {
        candidates.push_back("x11");
    }
    if (isSet("WAYLAND_DISPLAY")) {
        candidates.push_back("wayland");
    }
    if (access("/dev/dri", F_OK) == 0) {
        candidates.push_back("KMSDRM");
    }
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    for (const char* driver : candidates) {
        if (startDriver(driver)) {
            return true;
        }
        error = SDL_GetError();
    }
    return false;
}

int logicalHeight(const pc::WindowOptions& options) {
    return options.squarePixels ? PC_SCREEN_HEIGHT : pc::ASPECT_HEIGHT;
}

class WindowDisplay : public pc::Display {
  public:
    explicit WindowDisplay(const pc::WindowOptions& options) : options_(options) {}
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
        xConnection = pc::x11ConnectionOf(window_);
        // The software renderer, without vsync: presenting must never hold the program up, and
        // the program's OpenGL is Mesa's off-screen library in this same process, whose
        // dispatch an OpenGL renderer for the window would share and overturn.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            fail("cannot draw in the window");
            return;
        }
        screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
        if (screen_ == nullptr) {
            fail("cannot draw in the window");
            return;
        }
        SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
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

    // After a lost or shut display the handles are only forgotten: the process ends soon after.
    void close() {
        if (videoGone()) {
            prescaled_ = screen_ = nullptr;
            renderer_ = nullptr;
            window_ = nullptr;
            return;
        }
        if (prescaled_ != nullptr) {
            SDL_DestroyTexture(prescaled_);
            prescaled_ = nullptr;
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
            for (char byte : pc::cp437FromUtf8(event.text.text)) {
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
        pc::WindowKey key = pc::translateWindowKey(code, modifiers);
        switch (key.action) {
        case pc::WindowKeyAction::type:
            for (int i = 0; i < key.count; ++i) {
                pc::typeKey(key.bytes[i]);
            }
            break;
        case pc::WindowKeyAction::screenshot:
            if (!repeat) {
                pc::takeScreenshot();
            }
            break;
        case pc::WindowKeyAction::toggleFullscreen:
            if (!repeat) {
                bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                dirty_ = true;
            }
            break;
        case pc::WindowKeyAction::none:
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
        if (!dirty_ && dac == shownDac_ && std::memcmp(frame, shown_, PC_FRAME_BYTES) == 0) {
            return;
        }
        std::memcpy(shown_, frame, PC_FRAME_BYTES);
        shownDac_ = dac;
        dirty_ = false;
        lastPresent_ = now;

        const pc::RgbPalette palette = pc::expandPalette(dac);
        std::uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i] = 0xFF000000u | std::uint32_t{palette[i * 3]} << 16 |
                         std::uint32_t{palette[i * 3 + 1]} << 8 | palette[i * 3 + 2];
        }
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

        int outWidth = 0, outHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
        pc::PictureRect place = pc::placePicture(outWidth, outHeight, options_);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_Rect target = {place.x, place.y, place.width, place.height};
        SDL_Texture* source = prescale(place.preScale);
        SDL_RenderCopy(renderer_, source, nullptr, &target);
        SDL_RenderPresent(renderer_);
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

    pc::WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;
    SDL_Texture* prescaled_ = nullptr;
    int prescaledFactor_ = 0;
    Clock::duration refreshInterval_{};
    Clock::time_point lastPresent_{};
    bool dirty_ = true;
    std::uint8_t shown_[PC_FRAME_BYTES] = {};
    pc::DacTable shownDac_{};
};

} // namespace

namespace pc {

std::unique_ptr<Display> makeWindowDisplay(const WindowOptions& options, std::string& message) {
    catchX11Failures(loseDisplay);
    setSignalWake(shutXConnection);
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

} // namespace pc
