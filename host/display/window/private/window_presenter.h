// Shows the screen in the window, by one of three ways chosen when the window opens:
//  - framebuffer: painted straight into the window's own framebuffer (shared memory on X11)
//    where its pixels are 32-bit 0xRRGGBB, no renderer, no copy between, only what changed;
//  - whole output: otherwise SDL's software renderer, the whole output painted into one
//    streaming texture of its size that the renderer only copies;
//  - renderer scaling: where no such texture can be had, the renderer's own scalings of the
//    screen's texture.
// The framebuffer gives way to the renderer for good the first time it cannot be had.
#pragma once

#include "host/display/picture_paint.h"
#include "host/display/window/display_window.h"
#include "pc/machine.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace host {

// What is shown: frame memory and the DAC as they were at the last snapshot.
struct ShownScreen {
    const std::uint8_t* frame;
    const pc::DacTable& dac;
    bool paletteShown;
};

class WindowPresenter {
  public:
    // fail is told what cannot be done (SDL says why) and does not return.
    using Failure = std::function<void(const char* what)>;
    WindowPresenter(const WindowOptions& options, Failure fail)
        : options_(options), fail_(std::move(fail)) {}

    // Chooses the way to draw in the newly opened window.
    void open(SDL_Window* window);
    // Destroys the renderer and its textures.
    void close();
    // Forgets every handle without an SDL call (the display is lost).
    void forget();
    // The next present paints the window whole.
    void repaintWhole() { repaint_ = true; }
    // Shows the screen; false when the window was resized in between (to be drawn again).
    bool present(const ShownScreen& shown);
    // Shows the screen and reads back the whole output as RGB, width x height; false when it
    // cannot be read (SDL_GetError says why).
    bool read(const ShownScreen& shown, std::vector<std::uint8_t>& rgb, int& width, int& height);

  private:
    void openRenderer();
    bool paintSurface(const ShownScreen& shown, OutputRect& painted);
    void draw(const ShownScreen& shown);
    void drawPaletteView(const ShownScreen& shown, const SDL_Rect& place);
    bool drawWhole(const ShownScreen& shown, int outWidth, int outHeight);
    SDL_Texture* prescale(int factor);

    WindowOptions options_;
    Failure fail_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;
    SDL_Texture* prescaled_ = nullptr;
    int prescaledFactor_ = 0;
    SDL_Texture* whole_ = nullptr; // the whole output, for drawWhole
    int wholeWidth_ = 0;
    int wholeHeight_ = 0;
    SDL_Texture* paletteView_ = nullptr;
    PicturePainter painter_{PictureFit{options_.squarePixels, options_.integerScale}};
    bool direct_ = false;            // painted into the window's framebuffer, no renderer
    SDL_Surface* painted_ = nullptr; // the framebuffer last painted, and its size
    int paintedWidth_ = 0;
    int paintedHeight_ = 0;
    bool repaint_ = true; // the window must be painted whole
};

} // namespace host
