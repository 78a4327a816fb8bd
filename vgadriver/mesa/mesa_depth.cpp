// The library's own depth-buffer operations, DriverOps slots 27-32, over OSMesa's depth buffer.
// Depth values are in the buffer's own integer scale: 0 to 2^bits - 1 for the depth bits OSMesa
// keeps (24 for the driver's visual, which asks for 16). Row 0 is the bottom row. They act on the
// current context only; a pixel outside the buffer reads as 0 and never passes a test.
#include "vgadriver/mesa/mesa_depth.h"

#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store_carry.h"

#include <algorithm>
#include <utility>

namespace {

struct MesaDepthBuffer {
    const std::uint8_t* values;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bytes; // per value
    std::uint32_t max;  // 2^bits - 1
};

// OSMesa's depth buffer holds the result of every command so far only after a finish.
void mesaDepthSetUp(MesaContext* ctx) {
    if (ctx == mesaCurrent) {
        glFinish();
    }
}

bool mesaDepthMap(MesaContext* ctx, MesaDepthBuffer& depth) {
    if (ctx != mesaCurrent) {
        return false;
    }
    mesaDepthSetUp(ctx);
    GLint width = 0;
    GLint height = 0;
    GLint bytes = 0;
    void* values = nullptr;
    GLint bits = 0;
    __real_glGetIntegerv(GL_DEPTH_BITS, &bits);
    if (!OSMesaGetDepthBuffer(ctx->osmesa, &width, &height, &bytes, &values) || values == nullptr ||
        (bytes != 2 && bytes != 4) || bits < 1 || bits > 8 * bytes) {
        return false;
    }
    depth = MesaDepthBuffer{static_cast<const std::uint8_t*>(values), width, height, bytes,
                            bits >= 32 ? ~0u : (1u << bits) - 1u};
    return true;
}

bool mesaDepthInside(const MesaDepthBuffer& depth, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < depth.width && y < depth.height;
}

// The value at (x, y); with 4 bytes a value, stencil bits lie above the depth bits.
std::uint32_t mesaDepthAt(const MesaDepthBuffer& depth, std::int32_t x, std::int32_t y) {
    const std::size_t at = static_cast<std::size_t>(y) * depth.width + x;
    if (depth.bytes == 2) {
        return reinterpret_cast<const std::uint16_t*>(depth.values)[at];
    }
    return reinterpret_cast<const std::uint32_t*>(depth.values)[at] & depth.max;
}

// GL_NEVER to GL_ALWAYS are 0x200 with the bits of the comparisons they pass: 1 less, 2 equal,
// 4 greater.
bool mesaDepthPasses(GLint function, std::uint32_t incoming, std::uint32_t stored) {
    const auto passes = static_cast<unsigned>(function - GL_NEVER);
    return ((passes & 1u) != 0 && incoming < stored) ||
           ((passes & 2u) != 0 && incoming == stored) || ((passes & 4u) != 0 && incoming > stored);
}

// Depth values are written through OSMesa, whose depth buffer cannot be written in place: each
// as a one-pixel depth image at its window position, as a float computed in double precision,
// which OSMesa turns back into the same integer (as it does not for every GL_UNSIGNED_INT).
void mesaWriteDepth(const MesaDepthBuffer& depth, std::int32_t x, std::int32_t y,
                    std::uint32_t value) {
    const auto depthValue = static_cast<GLfloat>(static_cast<double>(value) / depth.max);
    glWindowPos2i(x, y);
    __real_glDrawPixels(1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depthValue);
}

// Tests n incoming values at position(i) against the buffer under the program's depth
// function, clears the mask of those that fail and, with depth writes on, stores those that
// pass. Gives the number that pass.
template <typename Position>
std::uint32_t mesaDepthTest(MesaContext* ctx, std::uint32_t n, Position position,
                            const std::uint32_t z[], std::uint8_t mask[]) {
    MesaDepthBuffer depth{};
    if (!mesaDepthMap(ctx, depth)) {
        std::fill(mask, mask + n, 0);
        return 0;
    }
    GLint function = GL_LESS;
    GLboolean write = GL_TRUE;
    __real_glGetIntegerv(GL_DEPTH_FUNC, &function);
    __real_glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
    std::uint32_t passed = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto [x, y] = position(i);
        const std::uint32_t incoming = std::min(z[i], depth.max);
        if (mask[i] != 0 && (!mesaDepthInside(depth, x, y) ||
                             !mesaDepthPasses(function, incoming, mesaDepthAt(depth, x, y)))) {
            mask[i] = 0;
        }
        passed += mask[i] != 0;
    }
    if (passed == 0 || !write) {
        return passed;
    }
    MesaImageState saved{};
    mesaBeginImages(saved, true);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            const auto [x, y] = position(i);
            mesaWriteDepth(depth, x, y, std::min(z[i], depth.max));
        }
    }
    mesaEndImages(saved);
    return passed;
}

void mesaDepthReset(MesaContext* ctx) {
    if (ctx == mesaCurrent) {
        __real_glClear(GL_DEPTH_BUFFER_BIT);
    }
}

std::uint32_t mesaDepthSpanTest(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                                const std::uint32_t z[], std::uint8_t mask[]) {
    const auto position = [x, y](std::uint32_t i) {
        return std::pair{x + static_cast<std::int32_t>(i), y};
    };
    return mesaDepthTest(ctx, n, position, z, mask);
}

void mesaDepthPixelsTest(MesaContext* ctx, std::uint32_t n, const std::int32_t x[],
                         const std::int32_t y[], const std::uint32_t z[], std::uint8_t mask[]) {
    const auto position = [x, y](std::uint32_t i) { return std::pair{x[i], y[i]}; };
    mesaDepthTest(ctx, n, position, z, mask);
}

// The span's values, each as convert(value, max); 0 outside the buffer.
template <typename T, typename Convert>
void mesaDepthSpan(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y, T values[],
                   Convert convert) {
    MesaDepthBuffer depth{};
    const bool mapped = mesaDepthMap(ctx, depth);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::int32_t px = x + static_cast<std::int32_t>(i);
        values[i] = mapped && mesaDepthInside(depth, px, y)
                        ? convert(mesaDepthAt(depth, px, y), depth.max)
                        : T{0};
    }
}

void mesaDepthSpanAsValues(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                           std::uint32_t values[]) {
    mesaDepthSpan(ctx, n, x, y, values, [](std::uint32_t value, std::uint32_t) { return value; });
}

void mesaDepthSpanAsFloats(MesaContext* ctx, std::uint32_t n, std::int32_t x, std::int32_t y,
                           float values[]) {
    mesaDepthSpan(ctx, n, x, y, values, [](std::uint32_t value, std::uint32_t max) {
        return static_cast<float>(static_cast<double>(value) / max);
    });
}

} // namespace

void mesaInstallDepthOperations(DriverOps* ops) {
    ops->depthSetUp = mesaDepthSetUp;
    ops->depthReset = mesaDepthReset;
    ops->depthSpanTest = mesaDepthSpanTest;
    ops->depthPixelsTest = mesaDepthPixelsTest;
    ops->depthSpanAsFloats = mesaDepthSpanAsFloats;
    ops->depthSpanAsValues = mesaDepthSpanAsValues;
}
