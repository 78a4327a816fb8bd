// The driver's device operations: installed into each rendering-library context's DriverOps
// and called by the library only, each acting on the current VgaContext.
#pragma once

#include "vgadriver/vga.h"

#include <cstdint>

// Fills the library context's DriverOps with the operations below, itself as its stateChanged.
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

// Presents the BackBuffer into frame memory and zeroes it; does nothing while the BackBuffer
// still designates frame memory (before any context exists).
void vgaFlushBackBuffer();
// The index the readers give for the pixel at x in the given row from the top.
std::uint8_t vgaPeekPixel(std::int32_t x, std::int32_t row);
