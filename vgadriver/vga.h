// The VGA rendering driver as the toolkit sees it: its contexts, their colour depth and the
// screen's size. The driver is the rendering library's pixel back end for a 320x200 picture of
// 8-bit palette indices, presented to mode 13h frame memory on each colour clear; the device
// operations the library calls are the driver's own (vgadriver/private/vga_operations.h).
#pragma once

#include <cstdint>

struct MesaVisual;
struct MesaContext;
struct MesaFrameBuffer;

struct VgaContext {
    MesaContext* context;
    MesaVisual* visual;
    MesaFrameBuffer* frameBuffer;
    std::uint32_t drawIndex;
    std::int32_t drawRed;
    std::int32_t drawGreen;
    std::int32_t drawBlue;
    std::int32_t width;
    std::int32_t height;
};

// The colour depth of the contexts made next: RGB rendering (the power-on value) or colour-index.
constexpr std::uint16_t VGA_DEPTH_RGB = 32768;
constexpr std::uint16_t VGA_DEPTH_INDEX = 256;
extern std::uint16_t vgaColorDepth;

// Context lifecycle.
VgaContext* vgaCreateContext();
// When the library refuses to bind the context, nothing is current afterwards.
void vgaMakeCurrent(VgaContext* context);
void vgaDestroyContext(VgaContext* context);
VgaContext* vgaCurrentContext();
void vgaShowFrame();

// Accessors.
std::int32_t vgaGetColorDepth();
std::int32_t vgaScreenWidth();
std::int32_t vgaScreenHeight();
void vgaSetIndex(std::uint32_t index);
