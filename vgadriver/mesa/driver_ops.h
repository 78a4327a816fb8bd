// The device-operation table that each rendering-library context keeps: the contract between
// the library (mesa_binding.cpp) and the driver (vga*.cpp). Slots are called only through it.
//
// Called by this binding: stateChanged, setClearIndex, setClearColor, clearBuffer,
// queryBufferSize, putRgbSpan, putIndexSpan. Every other slot exists for
// completeness: the driver fills its writers and readers, mesa_depth.cpp the depth slots, the
// hooks and rasterisers stay empty, and nothing in the program calls them (only tests do): OSMesa
// rasterises and depth-tests by itself, and the store reaches the driver as whole rows.
#pragma once

#include <cstdint>

// Gathers the device operations into one table of plain function pointers, so that library and
// driver share only signatures: MesaContext is merely declared here, and each slot takes it as its
// first argument. The table sits inside the context and starts zeroed, so a slot is empty until
// something installs a function. The driver obtains the table from mesaDriverOps, which first
// settles the queued calls because they use the same slots. Make current then runs a state update,
// and a later viewport call asks for the buffer size.
struct MesaContext;

// The group comments number the slots by position, and mesa_binding.h refers to slots 27-32 by
// those numbers, so inserting a member shifts the numbering after it.
struct DriverOps {
    // 1-8: state and size.
    void (*stateChanged)(MesaContext* ctx);
    void (*setClearIndex)(MesaContext* ctx, std::uint32_t index);
    void (*setClearColor)(MesaContext* ctx, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          std::uint8_t alpha);
    void (*clearBuffer)(MesaContext* ctx, std::uint8_t all, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height);
    void (*setDrawIndex)(MesaContext* ctx, std::uint32_t index);
    void (*setDrawColor)(MesaContext* ctx, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                         std::uint8_t alpha);
    std::uint8_t (*selectBuffer)(MesaContext* ctx, std::uint32_t buffer);
    // Both sizes are in-out: mesaViewportCurrent presets them to the frame buffer's present size,
    // so leaving them untouched means no resize. A different answer leads to mesaResize, which
    // ignores a size below 1 or above OSMesa's maximum. The queue is settled first, so the answer
    // reflects the driver calls made before it.
    void (*queryBufferSize)(MesaContext* ctx, std::int32_t* width, std::int32_t* height);
    // 9-16: writers.
    void (*putRgbSpan)(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                       const std::uint8_t red[], const std::uint8_t green[],
                       const std::uint8_t blue[], const std::uint8_t alpha[],
                       const std::uint8_t mask[]);
    // No colour is passed, unlike in putRgbSpan, so it has to come from state held before the
    // call; setDrawColor is the slot that hands one over.
    void (*putFlatRgbSpan)(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                           const std::uint8_t mask[]);
    // Here x and y are arrays with one position per pixel, where a span has a single start: a span
    // with n = 3 at x = 10, y = 5 covers x 10 to 12 in row 5.
    void (*putRgbPixels)(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                         const std::int32_t y[], const std::uint8_t red[],
                         const std::uint8_t green[], const std::uint8_t blue[],
                         const std::uint8_t alpha[], const std::uint8_t mask[]);
    void (*putFlatRgbPixels)(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                             const std::int32_t y[], const std::uint8_t mask[]);
    void (*putIndexSpan)(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                         const std::uint32_t index[], const std::uint8_t mask[]);
    void (*putFlatIndexSpan)(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                             const std::uint8_t mask[]);
    void (*putIndexPixels)(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                           const std::int32_t y[], const std::uint32_t index[],
                           const std::uint8_t mask[]);
    void (*putFlatIndexPixels)(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                               const std::int32_t y[], const std::uint8_t mask[]);
    // 17-20: readers.
    void (*getIndexSpan)(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                         std::uint32_t index[]);
    // The span readers take no mask, while the pixel readers below do.
    void (*getRgbSpan)(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                       std::uint8_t red[], std::uint8_t green[], std::uint8_t blue[],
                       std::uint8_t alpha[]);
    void (*getIndexPixels)(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                           const std::int32_t y[], std::uint32_t index[],
                           const std::uint8_t mask[]);
    void (*getRgbPixels)(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                         const std::int32_t y[], std::uint8_t red[], std::uint8_t green[],
                         std::uint8_t blue[], std::uint8_t alpha[], const std::uint8_t mask[]);
    // 21-26: hooks.
    void (*finishHook)(MesaContext* ctx);
    void (*flushHook)(MesaContext* ctx);
    std::uint8_t (*indexMaskHook)(MesaContext* ctx, std::uint32_t mask);
    std::uint8_t (*colorMaskHook)(MesaContext* ctx, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue, std::uint8_t alpha);
    std::uint8_t (*logicOpHook)(MesaContext* ctx, std::uint32_t op);
    void (*ditherHook)(MesaContext* ctx, std::uint8_t on);
    // 27-32: the library's own depth buffer.
    void (*depthSetUp)(MesaContext* ctx);
    void (*depthReset)(MesaContext* ctx);
    // The mask is writable here, while the writers take it as const, so a test can hand its result
    // back in place. mesaStateUpdate reinstalls the depth operations on each run, even when no
    // state has changed, so a function the driver puts in these slots does not last.
    std::uint32_t (*depthSpanTest)(MesaContext* ctx, std::uint32_t n, std::int32_t x,
                                   std::int32_t y, const std::uint32_t z[], std::uint8_t mask[]);
    void (*depthPixelsTest)(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                            const std::int32_t y[], const std::uint32_t z[], std::uint8_t mask[]);
    void (*depthSpanAsFloats)(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                              float depth[]);
    void (*depthSpanAsValues)(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                              std::uint32_t depth[]);
    // 33-35: rasterisers (the library's own when empty).
    void (*pointRasterizer)(MesaContext* ctx);
    void (*lineRasterizer)(MesaContext* ctx);
    void (*triangleRasterizer)(MesaContext* ctx);
    // 36-39: more hooks.
    void (*drawPixelsHook)(MesaContext* ctx);
    void (*bitmapHook)(MesaContext* ctx);
    void (*beginHook)(MesaContext* ctx, std::uint32_t mode);
    void (*endHook)(MesaContext* ctx);
};
// Catches a slot added or removed without updating the count, for example 39 * 8 = 312 bytes with
// 8-byte pointers. Two swapped slots keep the size and pass unnoticed.
static_assert(sizeof(DriverOps) == 39 * sizeof(void (*)()), "DriverOps has 39 slots");
