// Colour clears and clear values: where the pixels drawn into the store reach the driver's
// writers, and where the driver's clear presents them.
#include "vgadriver/mesa/mesa_clear.h"

#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/mesa/mesa_call_log.h"
#include "vgadriver/mesa/mesa_driver_queue.h"
#include "vgadriver/mesa/mesa_frame_record.h"
#include "vgadriver/mesa/mesa_index_feed.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_state_calls.h"
#include "vgadriver/mesa/mesa_store_kind.h"
#include "vgadriver/mesa/mesa_store_row.h"

#include <cmath>

namespace {

constexpr GLbitfield MESA_CLEAR_BITS =
    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT;

// The clear colour exactly as the program set it: with fragment clamping on, OSMesa reports
// it clamped, so clamping is off for the query.
void mesaGetClearColor(GLfloat color[4]) {
    GLint clamp = GL_TRUE; // GL_TRUE, GL_FALSE or GL_FIXED_ONLY
    __real_glGetIntegerv(GL_CLAMP_FRAGMENT_COLOR, &clamp);
    __real_glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    __real_glClampColor(GL_CLAMP_FRAGMENT_COLOR, static_cast<GLenum>(clamp));
}

bool mesaFullColorMask() {
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    return mask[0] && mask[1] && mask[2] && mask[3];
}

// Hands the pixels drawn since the previous colour clear to the writers, row by row from the
// bottom, each row as one span from x = 0 with a mask of its drawn pixels (none when all are).
// A colour-index context's indices go to putIndexSpan instead (mesa_index_feed.cpp).
void mesaFeedDrawnPixels(MesaContext* ctx, const MesaFeed& feed) {
    if (!feed.rgbMode) {
        mesaIndexFeed(ctx, feed);
        return;
    }
    if (ctx->ops.putRgbSpan == nullptr) {
        return;
    }
    const std::uint32_t width = feed.width;
    MesaRgbRow row{feed.row, feed.row + width, feed.row + width * 2, feed.row + width * 3,
                   feed.row + width * 4};
    // The 8-bit store has no alpha of its own: its drawn pixels are stored with alpha 1, as a
    // visual without alpha bits stores every pixel.
    const std::uint8_t alpha = mesaScaled(1.0f, feed.scale[3]);
    for (std::int32_t y = 0; y < feed.height; ++y) {
        const std::size_t offset = static_cast<std::size_t>(y) * width * 4;
        const std::uint32_t drawn =
            feed.bytes != nullptr ? mesaConvertByteRow(feed.bytes + offset, width, alpha, row)
                                  : mesaConvertRgbRow(feed.store + offset, width, feed.scale, row);
        if (drawn == 0) {
            continue;
        }
        ctx->ops.putRgbSpan(ctx, width, 0, y, row.red, row.green, row.blue, row.alpha,
                            drawn == width ? nullptr : row.mask);
    }
}

// The picture of the frame buffer's store and the driver's clear as the program's state has it,
// for the queue; OSMesa then renders the next frame into another store, of the kind the state
// in force allows (mesa_store_kind.h), while the writers read this one. False when OSMesa cannot
// take another store: the feed must then run before the store is drawn into again.
bool mesaTakePicture(MesaContext* ctx, MesaFeed& feed, GLbitfield mask) {
    MesaFrameBuffer* frameBuffer = ctx->frameBuffer;
    const MesaVisual& visual = ctx->visual;
    if (frameBuffer == nullptr) {
        feed = MesaFeed{};
        return false;
    }
    const bool bytes = frameBuffer->bytesBound;
    feed = MesaFeed{bytes ? nullptr : frameBuffer->store,
                    bytes ? frameBuffer->bytes : nullptr,
                    frameBuffer->row,
                    static_cast<std::uint32_t>(frameBuffer->width),
                    frameBuffer->height,
                    visual.rgbMode,
                    {visual.redScale, visual.greenScale, visual.blueScale, visual.alphaScale},
                    visual.indexBits,
                    1,
                    {0, 0, frameBuffer->width, frameBuffer->height}};
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        feed.all = 0;
        glGetIntegerv(GL_SCISSOR_BOX, feed.box);
    }
    return frameBuffer->store != nullptr && mesaBindNextStore(ctx, mask);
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
    __real_glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    __real_glClearColor(color[0], color[1], color[2], alpha);
    __real_glClear(GL_COLOR_BUFFER_BIT);
    __real_glClearColor(color[0], color[1], color[2], color[3]);
    __real_glColorMask(writeMask[0], writeMask[1], writeMask[2], writeMask[3]);
}

} // namespace

void mesaRunFeed(MesaContext* ctx, const MesaFeed& feed) {
    if (feed.store != nullptr || feed.bytes != nullptr) {
        mesaFeedDrawnPixels(ctx, feed);
    }
    if (ctx->ops.clearBuffer != nullptr) {
        ctx->ops.clearBuffer(ctx, feed.all, feed.box[0], feed.box[1], feed.box[2], feed.box[3]);
    }
}

void mesaResetStore(GLbitfield others) {
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean writeMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, writeMask);
    GLfloat color[4];
    mesaGetClearColor(color);
    __real_glDisable(GL_SCISSOR_TEST);
    __real_glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    __real_glClearColor(0.0f, 0.0f, 0.0f, -1.0f);
    // The program's other buffers in the same clear, unless its scissor box bounds them.
    __real_glClear(GL_COLOR_BUFFER_BIT | (scissor ? 0 : others));
    __real_glClearColor(color[0], color[1], color[2], color[3]);
    __real_glColorMask(writeMask[0], writeMask[1], writeMask[2], writeMask[3]);
    if (scissor) {
        __real_glEnable(GL_SCISSOR_TEST);
        if (others != 0) {
            __real_glClear(others);
        }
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
    if ((mask & GL_ACCUM_BUFFER_BIT) != 0 && !ctx->accumulationUsed) {
        ctx->accumulationUsed = true;
        mesaLeaveByteStore(); // the float store's accumulation buffer is the one cleared
    }
    if ((mask & GL_COLOR_BUFFER_BIT) == 0) {
        mesaRecordBeforeClear(ctx);
        mesaLogger<1>(MESA_CALL_glClear)(mask);
        __real_glClear(mask);
        if (ctx->frameBuffer != nullptr) {
            ctx->frameBuffer->ancillaryUsed = true;
        }
        return;
    }
    if (!mesaFullColorMask()) {
        mesaLeaveByteStore(); // a masked clear marks pixels drawn with the clear alpha
        mesaMaskedColorClear(mask);
        return;
    }
    mesaNoteDrawingEnd();
    mesaRecordEnd(ctx); // the frame is whole: it stays in the store it was drawn in
    glFinish();         // the store holds the picture only after a finish
    mesaSettle();       // the writers are done with the spare store
    MesaFeed feed;
    const bool swapped = mesaTakePicture(ctx, feed, mask);
    mesaQueueFeed(ctx, feed);
    if (!swapped) {
        mesaSettle();
    }
    mesaResetStore(mask & ~GL_COLOR_BUFFER_BIT);
    mesaFlushCurrentValues(); // each frame's vertices start afresh (mesa_call_log.h)
    if ((mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0 &&
        ctx->frameBuffer != nullptr) {
        ctx->frameBuffer->ancillaryUsed = true;
    }
    if (ctx->frameBuffer != nullptr && ctx->frameBuffer->bytesBound) {
        mesaRecordStart(ctx, mask);
    }
    mesaNoteDrawingStart();
}

extern "C" void __wrap_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    mesaNoteStateChange();
    mesaLogger<1>(MESA_CALL_glClearColor)(red, green, blue, alpha);
    __real_glClearColor(red, green, blue, alpha);
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd || !ctx->visual.rgbMode) {
        return;
    }
    const MesaVisual& visual = ctx->visual;
    const std::uint8_t color[4] = {
        mesaScaled(red, visual.redScale), mesaScaled(green, visual.greenScale),
        mesaScaled(blue, visual.blueScale), mesaScaled(alpha, visual.alphaScale)};
    mesaQueueClearColor(ctx, color);
}

extern "C" void __wrap_glClearIndex(GLfloat index) {
    mesaNoteStateChange();
    mesaLogger<1>(MESA_CALL_glClearIndex)(index);
    __real_glClearIndex(index);
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd || ctx->visual.rgbMode) {
        return;
    }
    mesaQueueClearIndex(ctx, mesaIndexValue(index, ctx->visual.indexBits));
}
