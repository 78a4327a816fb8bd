// The wrapped entry points of the frame: glClear, where the picture drawn since the previous
// colour clear is handed to the driver and presented; the clear values; glViewport; glBegin
// and glEnd. Each calls OSMesa's own as __real_X (declared above it or in mesa_gl_real.h).
#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/mesa/mesa_driver_queue.h"
#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store.h"
#include "vgadriver/mesa/mesa_store_row.h"

namespace {

constexpr GLbitfield MESA_CLEAR_BITS =
    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT;

// The picture of the current store and the driver's clear as the program's state has it.
MesaFeed mesaTakePicture(const MesaContext* ctx) {
    const MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const MesaVisual& visual = ctx->visual;
    const bool bytes = frameBuffer.bytesBound;
    MesaFeed feed{bytes ? nullptr : frameBuffer.store,
                  bytes ? frameBuffer.bytes : nullptr,
                  frameBuffer.row,
                  static_cast<std::uint32_t>(frameBuffer.width),
                  frameBuffer.height,
                  visual.rgbMode,
                  {visual.redScale, visual.greenScale, visual.blueScale, visual.alphaScale},
                  visual.indexBits,
                  1,
                  {0, 0, frameBuffer.width, frameBuffer.height}};
    if (mesaOn(GL_SCISSOR_TEST)) {
        feed.all = 0;
        __real_glGetIntegerv(GL_SCISSOR_BOX, feed.box);
    }
    return feed;
}

// The colour clear proper: OSMesa renders the next frame into another store, of the kind the
// state in force allows, while the writers read this one.
void mesaColorClear(MesaContext* ctx, GLbitfield mask) {
    mesaNoteDrawingEnd();
    glFinish();        // the store holds the picture only after a finish
    mesaSettleQueue(); // the writers are done with the spare store
    const MesaFeed feed = mesaTakePicture(ctx);
    // A frame buffer not yet sized has no picture and keeps its placeholder.
    const bool swapped = ctx->frameBuffer->width != 0 && mesaBindNextStore(ctx);
    mesaQueueFeed(ctx, feed);
    if (!swapped) {
        mesaSettleQueue(); // the picture is drawn into again next
    }
    mesaResetStore(mask & ~GL_COLOR_BUFFER_BIT);
    // A query of a current value makes the library start its next vertices afresh: every frame
    // starts as the first did.
    GLfloat colour[4];
    __real_glGetFloatv(GL_CURRENT_COLOR, colour);
    mesaNoteDrawingStart();
}

} // namespace

extern "C" {

void __wrap_glClear(GLbitfield mask) {
    MesaContext* ctx = mesaCurrent;
    // No context, a call between glBegin and glEnd, an unknown bit: OSMesa does nothing or
    // records the error.
    if (ctx == nullptr || ctx->insideBeginEnd || (mask & ~MESA_CLEAR_BITS) != 0) {
        __real_glClear(mask);
        return;
    }
    mesaStateUpdate(ctx);
    if ((mask & GL_ACCUM_BUFFER_BIT) != 0) {
        mesaLeaveByteStore(); // the float store's accumulation buffer is the one cleared
    }
    if ((mask & GL_COLOR_BUFFER_BIT) == 0) {
        __real_glClear(mask);
    } else if (!mesaMaskedColorClear(mask)) {
        mesaColorClear(ctx, mask);
    }
}

void __wrap_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    mesaNoteStateChange();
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

decltype(glClearIndex) __real_glClearIndex;
void __wrap_glClearIndex(GLfloat index) {
    mesaNoteStateChange();
    __real_glClearIndex(index);
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd || ctx->visual.rgbMode) {
        return;
    }
    mesaQueueClearIndex(ctx, mesaIndexValue(index, ctx->visual.indexBits));
}

void __wrap_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (mesaCurrent == nullptr) {
        __real_glViewport(x, y, width, height);
        return;
    }
    mesaViewport(mesaCurrent, x, y, width, height);
}

// Begin and end are tracked for the viewport's rule and start with a state update. The binding
// offers OpenGL 1.1's primitives, GL_POINTS to GL_POLYGON; a later mode (adjacency, patches) is
// refused with GL_INVALID_ENUM, as OpenGL 1.1 refuses an unknown mode, so that the tracking
// always matches OSMesa's own state.
decltype(glBegin) __real_glBegin;
void __wrap_glBegin(GLenum mode) {
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd) {
        __real_glBegin(mode);
        return;
    }
    mesaStateUpdate(ctx);
    if (mode > GL_POLYGON) {
        constexpr GLenum mesaNoPrimitive = 0xFFFF;
        __real_glBegin(mesaNoPrimitive);
        return;
    }
    __real_glBegin(mode);
    ctx->insideBeginEnd = true;
}

decltype(glEnd) __real_glEnd;
void __wrap_glEnd() {
    __real_glEnd();
    if (mesaCurrent != nullptr) {
        mesaCurrent->insideBeginEnd = false;
    }
}

} // extern "C"
