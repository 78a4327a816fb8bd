#include "host/display/window/private/window_presenter.h"

#include "host/display/palette_view.h"
#include "host/display/picture_place.h"
#include "host/media/screen_colours.h"
#include "pc/pc.h"

namespace host {

namespace {

bool paintable(std::uint32_t format) {
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

void destroy(SDL_Texture*& texture) {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
}

} // namespace

void WindowPresenter::open(SDL_Window* window) {
    window_ = window;
    direct_ = paintable(SDL_GetWindowPixelFormat(window_));
    if (!direct_) {
        openRenderer();
    }
}

// The software renderer, without vsync: presenting must never hold the program up, and the
// program's OpenGL is Mesa's off-screen library in this same process, whose dispatch an OpenGL
// renderer for the window would share and overturn.
void WindowPresenter::openRenderer() {
    direct_ = false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        fail_("cannot draw in the window");
        return;
    }
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
    if (screen_ == nullptr) {
        fail_("cannot draw in the window");
        return;
    }
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
}

void WindowPresenter::close() {
    destroy(whole_);
    destroy(prescaled_);
    destroy(paletteView_);
    destroy(screen_);
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    window_ = nullptr;
}

void WindowPresenter::forget() {
    whole_ = prescaled_ = screen_ = paletteView_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

bool WindowPresenter::present(const ShownScreen& shown) {
    OutputRect painted;
    if (paintSurface(shown, painted)) {
        const SDL_Rect update = {painted.x, painted.y, painted.width, painted.height};
        return update.w <= 0 || update.h <= 0 ||
               SDL_UpdateWindowSurfaceRects(window_, &update, 1) == 0;
    }
    draw(shown);
    SDL_RenderPresent(renderer_);
    return true;
}

bool WindowPresenter::read(const ShownScreen& shown, std::vector<std::uint8_t>& rgb, int& width,
                           int& height) {
    OutputRect painted;
    bool read = false;
    if (paintSurface(shown, painted)) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        width = surface->w;
        height = surface->h;
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        read = SDL_ConvertPixels(width, height, surface->format->format, surface->pixels,
                                 surface->pitch, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        draw(shown);
        read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(),
                                    width * 3) == 0;
        SDL_RenderPresent(renderer_);
    }
    return read;
}

// The whole output painted into the window's framebuffer; false when the window draws through
// the renderer, which it does from the first time the framebuffer cannot be had.
bool WindowPresenter::paintSurface(const ShownScreen& shown, OutputRect& painted) {
    if (!direct_) {
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || !paintable(surface->format->format) ||
        (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)) {
        openRenderer();
        return false;
    }
    // Only what changed is painted again while the framebuffer holds the last paint: the same
    // one, and nothing since (exposed, resized, toggled) made the window dirty.
    const bool keep = surface == painted_ && surface->w == paintedWidth_ &&
                      surface->h == paintedHeight_ && !repaint_;
    painted = painter_.paint(
        shown.frame, shown.dac, pc::dacActivity(), shown.paletteShown,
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
void WindowPresenter::draw(const ShownScreen& shown) {
    if (renderer_ == nullptr) {
        return; // it could not be made: the window has failed and the program is to end
    }
    int outWidth = 0, outHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
    if (drawWhole(shown, outWidth, outHeight)) {
        return;
    }
    std::uint32_t colours[256];
    entryColours(shown.dac, colours);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
            row[x] = colours[shown.frame[y * PC_SCREEN_WIDTH + x]];
        }
    }
    SDL_UnlockTexture(screen_);

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (shown.paletteShown) {
        // The view takes the right of the window, the screen keeps its shape in the rest.
        const ViewPlace place = placePaletteView(outWidth, outHeight);
        const SDL_Rect view = {place.x, place.y, PALETTE_VIEW_WIDTH * place.scale,
                               PALETTE_VIEW_HEIGHT * place.scale};
        drawPaletteView(shown, view);
        outWidth = view.x;
    }
    PictureRect place =
        placePicture(outWidth, outHeight, {options_.squarePixels, options_.integerScale});
    SDL_Rect target = {place.x, place.y, place.width, place.height};
    SDL_Texture* source = prescale(place.preScale);
    SDL_RenderCopy(renderer_, source, nullptr, &target);
}

void WindowPresenter::drawPaletteView(const ShownScreen& shown, const SDL_Rect& place) {
    if (paletteView_ == nullptr) {
        paletteView_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              PALETTE_VIEW_WIDTH, PALETTE_VIEW_HEIGHT);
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
    host::drawPaletteView(static_cast<std::uint32_t*>(pixels), pitch / 4, shown.dac, shown.frame,
                          pc::dacActivity());
    SDL_UnlockTexture(paletteView_);
    SDL_RenderCopy(renderer_, paletteView_, nullptr, &place);
}

// The whole output painted into a streaming texture of its size, which the renderer then only
// copies: one pass over the window's pixels instead of the renderer's two scalings. False, with
// nothing drawn, when no such texture can be had; the renderer's own scaling draws then.
bool WindowPresenter::drawWhole(const ShownScreen& shown, int outWidth, int outHeight) {
    if (outWidth <= 0 || outHeight <= 0) {
        return false;
    }
    if (whole_ == nullptr || wholeWidth_ != outWidth || wholeHeight_ != outHeight) {
        if (whole_ != nullptr) {
            SDL_DestroyTexture(whole_);
        }
        whole_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   outWidth, outHeight);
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
    painter_.paint(shown.frame, shown.dac, pc::dacActivity(), shown.paletteShown,
                   {static_cast<std::uint32_t*>(pixels), outWidth, outHeight, pitch});
    SDL_UnlockTexture(whole_);
    SDL_RenderCopy(renderer_, whole_, nullptr, nullptr);
    return true;
}

// The picture enlarged by a whole number with sharp pixels, for the final smooth fit; the
// picture itself when the renderer cannot draw into textures or no fit follows.
SDL_Texture* WindowPresenter::prescale(int factor) {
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

} // namespace host
