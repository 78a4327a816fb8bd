// The display toolkit: window and mode, display opening, handlers, event loop, palette.
#pragma once

#include "toolkit/palette/wk_palette.h"

#include <cstdint>

using wkDisplayMode = std::uint16_t;
constexpr wkDisplayMode WK_MODE_INDEX = 1;
constexpr wkDisplayMode WK_MODE_DOUBLE = 2;
constexpr wkDisplayMode WK_MODE_INDIRECT = 4;
constexpr wkDisplayMode WK_MODE_DEPTH = 32;

constexpr std::int32_t WK_KEY_ESCAPE = 27;
constexpr std::int32_t WK_KEY_SPACE = 32;
constexpr std::int32_t WK_KEY_RIGHT = 37;
constexpr std::int32_t WK_KEY_DOWN = 38;
constexpr std::int32_t WK_KEY_LEFT = 39;
constexpr std::int32_t WK_KEY_UP = 40;

using WkSizeHandler = void (*)(std::int32_t width, std::int32_t height);
using WkKeyHandler = std::int32_t (*)(std::int32_t key, std::int32_t modifiers);
using WkVoidHandler = void (*)();

// Window, mode and handlers.
void wkSetWindowRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void wkSetDisplayMode(wkDisplayMode mode);
wkDisplayMode wkGetDisplayMode();
std::int16_t wkOpenWindow(const char* title);
void wkCloseWindow();
void wkPresent();
[[noreturn]] void wkQuit();
void wkRegisterExposeHandler(WkSizeHandler handler);
void wkRegisterReshapeHandler(WkSizeHandler handler);
void wkRegisterDisplayHandler(WkVoidHandler handler);
void wkRegisterKeyDownHandler(WkKeyHandler handler);
void wkRegisterIdleHandler(WkVoidHandler handler);
void wkClearHandlers();

// Event loop.
void wkRunEventLoop();

// Palette: wk_palette.h, a library of its own below the driver, whose allocator uses it.
