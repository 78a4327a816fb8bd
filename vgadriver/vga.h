// The VGA rendering driver: the rendering library's pixel back end for a 320x200 picture of
// 8-bit palette indices, presented to mode 13h frame memory on each colour clear.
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
// Does nothing while the BackBuffer still designates frame memory (before any context exists).
void vgaFlushBackBuffer();

// Accessors.
std::int32_t vgaGetColorDepth();
std::int32_t vgaScreenWidth();
std::int32_t vgaScreenHeight();
void vgaSetIndex(std::uint32_t index);

// Colour allocator.
void vgaAllocColor(std::int32_t red, std::int32_t green, std::int32_t blue);

// Device operations, installed into the library context's DriverOps.
void vgaInstallOperations(MesaContext* ctx);
void vgaSetClearIndex(MesaContext* ctx, std::uint32_t index);
void vgaSetClearColor(MesaContext* ctx, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                      std::uint8_t alpha);
// Presents through vgaFlushBackBuffer, so it too does nothing while the BackBuffer is frame memory.
void vgaClearBuffer(MesaContext* ctx, std::uint8_t all, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height);
void vgaSetDrawIndex(MesaContext* ctx, std::uint32_t index);
void vgaSetDrawColor(MesaContext* ctx, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     std::uint8_t alpha);
std::uint8_t vgaSelectBuffer(MesaContext* ctx, std::uint32_t buffer);
void vgaQueryBufferSize(MesaContext* ctx, std::int32_t* width, std::int32_t* height);
void vgaPutRgbSpan(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                   const std::uint8_t red[], const std::uint8_t green[], const std::uint8_t blue[],
                   const std::uint8_t alpha[], const std::uint8_t mask[]);
void vgaPutFlatRgbSpan(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                       const std::uint8_t mask[]);
void vgaPutRgbPixels(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                     const std::int32_t y[], const std::uint8_t red[], const std::uint8_t green[],
                     const std::uint8_t blue[], const std::uint8_t alpha[],
                     const std::uint8_t mask[]);
void vgaPutFlatRgbPixels(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                         const std::int32_t y[], const std::uint8_t mask[]);
void vgaPutIndexSpan(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                     const std::uint32_t index[], const std::uint8_t mask[]);
void vgaPutFlatIndexSpan(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                         const std::uint8_t mask[]);
void vgaPutIndexPixels(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                       const std::int32_t y[], const std::uint32_t index[],
                       const std::uint8_t mask[]);
void vgaPutFlatIndexPixels(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                           const std::int32_t y[], const std::uint8_t mask[]);
void vgaGetIndexSpan(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                     std::uint32_t index[]);
void vgaGetRgbSpan(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                   std::uint8_t red[], std::uint8_t green[], std::uint8_t blue[],
                   std::uint8_t alpha[]);
void vgaGetIndexPixels(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                       const std::int32_t y[], std::uint32_t index[], const std::uint8_t mask[]);
void vgaGetRgbPixels(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                     const std::int32_t y[], std::uint8_t red[], std::uint8_t green[],
                     std::uint8_t blue[], std::uint8_t alpha[], const std::uint8_t mask[]);
std::uint8_t vgaPeekPixel(std::int32_t x, std::int32_t row);
