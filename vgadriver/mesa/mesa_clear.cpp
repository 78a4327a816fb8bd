// Colour clears and clear values: where the pixels drawn into the store reach the driver's
// writers, and where the driver's clear presents them.
#include "mesa_records.h"

#include <cmath>

namespace {

constexpr GLbitfield MESA_CLEAR_BITS =
    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT;

// The clear colour exactly as the program set it: with fragment clamping on, OSMesa reports
// it clamped, so clamping is off for the query.
void mesaGetClearColor(GLfloat color[4]) {
    GLint clamp = GL_TRUE; // GL_TRUE, GL_FALSE or GL_FIXED_ONLY
    glGetIntegerv(GL_CLAMP_FRAGMENT_COLOR, &clamp);
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, static_cast<GLenum>(clamp));
}

bool mesaFullColorMask() {
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    return mask[0] && mask[1] && mask[2] && mask[3];
}

// Hands the pixels drawn since the previous colour clear to the writers, row by row from the
// bottom, each row as one span from x = 0 with a mask of its drawn pixels (none when all are).
// A colour-index context's indices go to putIndexSpan instead (mesa_index_feed.cpp).
void mesaFeedDrawnPixels(MesaContext* ctx) {
    if (!ctx->visual.rgbMode) {
        mesaIndexFeed(ctx);
        return;
    }
    MesaFrameBuffer* frameBuffer = ctx->frameBuffer;
    if (frameBuffer == nullptr || frameBuffer->store == nullptr || ctx->ops.putRgbSpan == nullptr) {
        return;
    }
    const auto width = static_cast<std::uint32_t>(frameBuffer->width);
    MesaRgbRow row{frameBuffer->row, frameBuffer->row + width, frameBuffer->row + width * 2,
                   frameBuffer->row + width * 3, frameBuffer->row + width * 4};
    const MesaVisual& visual = ctx->visual;
    const float scale[4] = {visual.redScale, visual.greenScale, visual.blueScale,
                            visual.alphaScale};
    for (std::int32_t y = 0; y < frameBuffer->height; ++y) {
        const float* pixels = frameBuffer->store + static_cast<std::size_t>(y) * width * 4;
        const std::uint32_t drawn = mesaConvertRgbRow(pixels, width, scale, row);
        if (drawn == 0) {
            continue;
        }
        ctx->ops.putRgbSpan(ctx, width, 0, y, row.red, row.green, row.blue, row.alpha,
                            drawn == width ? nullptr : row.mask);
    }
}

// A colour clear under a partial colour write mask. The driver's clear is not called and
// nothing is presented; the store is cleared under the program's mask and scissor, and every
// pixel in the box then counts as drawn (its alpha, the marker, set to the clear alpha clamped
// to 0..1), so the next full clear hands the box to the writers with the clear value in the
// written channels, as rows rewritten through read-back spans would have reached the driver.
void mesaMaskedColorClear(GLbitfield mask) {
    __real_glClear(mask);
    GLboolean writeMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, writeMask);
    GLfloat color[4];
    mesaGetClearColor(color);
    const GLfloat alpha = color[3] > 0.0f ? std::fmin(color[3], 1.0f) : 0.0f;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    __real_glClearColor(color[0], color[1], color[2], alpha);
    __real_glClear(GL_COLOR_BUFFER_BIT);
    __real_glClearColor(color[0], color[1], color[2], color[3]);
    glColorMask(writeMask[0], writeMask[1], writeMask[2], writeMask[3]);
}

} // namespace

void mesaResetStore() {
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean writeMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, writeMask);
    GLfloat color[4];
    mesaGetClearColor(color);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    __real_glClearColor(0.0f, 0.0f, 0.0f, -1.0f);
    __real_glClear(GL_COLOR_BUFFER_BIT);
    __real_glClearColor(color[0], color[1], color[2], color[3]);
    glColorMask(writeMask[0], writeMask[1], writeMask[2], writeMask[3]);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

extern "C" void __wrap_glClear(GLbitfield mask) {
    MesaContext* ctx = mesaCurrent;
    // No context, a call between glBegin and glEnd, an unknown bit: OSMesa does nothing or
    // records the error.
    if (ctx == nullptr || ctx->insideBeginEnd || (mask & ~MESA_CLEAR_BITS) != 0) {
        __real_glClear(mask);
        return;
    }
    mesaStateUpdate(ctx);
    if ((mask & GL_COLOR_BUFFER_BIT) == 0) {
        __real_glClear(mask);
        return;
    }
    if (!mesaFullColorMask()) {
        mesaMaskedColorClear(mask);
        return;
    }
    glFinish(); // the store holds the picture only after a finish
    mesaFeedDrawnPixels(ctx);
    if (ctx->ops.clearBuffer != nullptr) {
        if (glIsEnabled(GL_SCISSOR_TEST)) {
            GLint box[4];
            glGetIntegerv(GL_SCISSOR_BOX, box);
            ctx->ops.clearBuffer(ctx, 0, box[0], box[1], box[2], box[3]);
        } else {
            const MesaFrameBuffer* frameBuffer = ctx->frameBuffer;
            ctx->ops.clearBuffer(ctx, 1, 0, 0, frameBuffer->width, frameBuffer->height);
        }
    }
    mesaResetStore();
    if ((mask & ~GL_COLOR_BUFFER_BIT) != 0) {
        __real_glClear(mask & ~GL_COLOR_BUFFER_BIT);
    }
}

extern "C" void __wrap_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    __real_glClearColor(red, green, blue, alpha);
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd || !ctx->visual.rgbMode ||
        ctx->ops.setClearColor == nullptr) {
        return;
    }
    const MesaVisual& visual = ctx->visual;
    ctx->ops.setClearColor(ctx, mesaScaled(red, visual.redScale),
                           mesaScaled(green, visual.greenScale), mesaScaled(blue, visual.blueScale),
                           mesaScaled(alpha, visual.alphaScale));
}

extern "C" void __wrap_glClearIndex(GLfloat index) {
    __real_glClearIndex(index);
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd || ctx->visual.rgbMode ||
        ctx->ops.setClearIndex == nullptr) {
        return;
    }
    ctx->ops.setClearIndex(ctx, mesaIndexValue(index, ctx->visual.indexBits));
}
