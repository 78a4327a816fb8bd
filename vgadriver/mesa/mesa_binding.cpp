// The rendering library's side of the driver contract: visual, context and frame buffer
// objects over OSMesa, binding, viewport, the library's state update and the device-operation
// table of each context (the binding's README says how it stands in for what OSMesa lacks).
#include "vgadriver/mesa/mesa_binding.h"

#include "process/memory_limits.h"
#include "vgadriver/mesa/mesa_depth.h"
#include "vgadriver/mesa/mesa_driver_queue.h"
#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_index.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>

namespace {

MesaContext* mesaContexts = nullptr;

// One line on standard error for a context or buffer the library could not make, with the
// host's memory limits or the reason given.
void mesaReportFailure(const char* what, std::string reason) {
    if (reason.empty()) {
        reason = process::describeMemoryLimits();
    }
    std::fprintf(stderr, "ripplex: the rendering library could not make its %s%s%s%s\n", what,
                 reason.empty() ? "" : " (", reason.c_str(), reason.empty() ? "" : ")");
}

// OSMesa stops its rasteriser threads in an exit handler of its own, which can hang when a
// context is still alive at exit; the contexts the binding made are destroyed before it runs.
// (The program ends through pcExit, which runs the emulated exit handlers and then _Exit: the
// host's atexit handlers, this one among them, run only in a process that returns from main or
// calls exit, such as the benchmarks and the fuzz targets.)
void mesaDestroyContextsAtExit() {
    while (mesaContexts != nullptr) {
        mesaDestroyContext(mesaContexts);
    }
}

void mesaUnbind() {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    mesaCurrent = nullptr;
}

// Gives the current context's frame buffer stores of the new size (mesaSizeStores), so that
// OSMesa's depth, stencil and accumulation buffers follow. A size OSMesa cannot render, or
// stores that cannot be allocated, keep the buffers as they are.
void mesaResize(MesaContext* ctx, MesaFrameBuffer* frameBuffer, std::int32_t width,
                std::int32_t height) {
    GLint maxWidth = 0;
    GLint maxHeight = 0;
    OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &maxWidth);
    OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &maxHeight);
    if (width < 1 || height < 1 || width > maxWidth || height > maxHeight) {
        return;
    }
    mesaSettleQueue(); // the writers may still read the spare store and the row
    const bool wasEmpty = frameBuffer->width == 0;
    // A frame buffer that never had its size cannot be drawn into: nothing is current.
    if (!mesaSizeStores(ctx, width, height) &&
        (wasEmpty || !mesaBindStore(ctx, frameBuffer->bytesBound))) {
        mesaReportFailure("frame buffer", "");
        mesaUnbind();
    }
}

// The viewport operation on the current context: the driver's size first, then OSMesa's own,
// which records an error for a negative size or a call between glBegin and glEnd.
void mesaViewportCurrent(MesaContext* ctx, GLint x, GLint y, GLsizei width, GLsizei height) {
    MesaFrameBuffer* frameBuffer = ctx->frameBuffer;
    mesaSettleQueue(); // queryBufferSize answers: the driver's earlier calls come first
    if (!ctx->insideBeginEnd && width >= 0 && height >= 0 && ctx->ops.queryBufferSize != nullptr) {
        std::int32_t bufferWidth = frameBuffer->width;
        std::int32_t bufferHeight = frameBuffer->height;
        ctx->ops.queryBufferSize(ctx, &bufferWidth, &bufferHeight);
        if (bufferWidth != frameBuffer->width || bufferHeight != frameBuffer->height) {
            mesaResize(ctx, frameBuffer, bufferWidth, bufferHeight);
        }
    }
    __real_glViewport(x, y, width, height);
    ctx->stateChangedSinceUpdate = true;
}

} // namespace

void mesaStateUpdate(MesaContext* ctx) {
    mesaInstallDepthOperations(&ctx->ops);
    if (ctx->stateChangedSinceUpdate) {
        ctx->stateChangedSinceUpdate = false;
        mesaQueueStateChanged(ctx);
    }
}

MesaVisual* mesaCreateVisual(bool rgbMode, bool alphaFlag, bool doubleBuffer, int depthBits,
                             int stencilBits, int accumBits, int indexBits, float redScale,
                             float greenScale, float blueScale, float alphaScale) {
    if (depthBits < 0 || depthBits > 16 || stencilBits < 0 || stencilBits > 8 || accumBits < 0 ||
        accumBits > 16 || indexBits < 0 || indexBits > 32) {
        return nullptr;
    }
    // Components reach the writers as bytes: an RGB visual's scales lie within 0..255.
    for (float scale : {redScale, greenScale, blueScale, alphaScale}) {
        if (rgbMode && !(scale >= 0.0f && scale <= 255.0f)) {
            return nullptr;
        }
    }
    return new (std::nothrow)
        MesaVisual{rgbMode,   alphaFlag, doubleBuffer, depthBits, stencilBits, accumBits,
                   indexBits, redScale,  greenScale,   blueScale, alphaScale};
}

MesaContext* mesaCreateContext(MesaVisual* visual, MesaContext* share, void* driverData) {
    if (visual == nullptr) {
        return nullptr;
    }
    // The library crashes or hangs when it cannot start its threads: the first context is made
    // only when they and its working memory fit under the host's limits.
    if (!process::renderingStarted()) {
        const std::string shortfall = process::renderingRoomShortfall();
        if (!shortfall.empty()) {
            mesaReportFailure("context", shortfall);
            return nullptr;
        }
    }
    auto* ctx = static_cast<MesaContext*>(std::calloc(1, sizeof(MesaContext)));
    if (ctx == nullptr) {
        mesaReportFailure("context", "");
        return nullptr;
    }
    // RGBA also for a colour-index visual: OSMesa no longer renders colour indices.
    ctx->osmesa =
        OSMesaCreateContextExt(OSMESA_RGBA, visual->depthBits, visual->stencilBits,
                               visual->accumBits, share != nullptr ? share->osmesa : nullptr);
    if (ctx->osmesa == nullptr) {
        mesaReportFailure("context", "");
        std::free(ctx);
        return nullptr;
    }
    process::noteRenderingStarted();
    // Registered after OSMesa's first context, so that it runs before OSMesa's own handler.
    static const bool destroyAtExit = std::atexit(mesaDestroyContextsAtExit) == 0;
    (void)destroyAtExit;
    ctx->visual = *visual;
    ctx->driverData = driverData;
    ctx->next = mesaContexts;
    mesaContexts = ctx;
    return ctx;
}

MesaFrameBuffer* mesaCreateFrameBuffer(MesaVisual* visual) {
    if (visual == nullptr) {
        return nullptr;
    }
    return static_cast<MesaFrameBuffer*>(std::calloc(1, sizeof(MesaFrameBuffer)));
}

bool mesaMakeCurrent(MesaContext* ctx, MesaFrameBuffer* frameBuffer) {
    mesaSettleQueue();
    if (ctx == nullptr) {
        mesaUnbind();
        return true;
    }
    if (frameBuffer == nullptr) {
        return false;
    }
    MesaFrameBuffer* const previous = ctx->frameBuffer;
    ctx->frameBuffer = frameBuffer;
    if (!mesaBindStore(ctx, frameBuffer->bytesBound)) {
        ctx->frameBuffer = previous;
        mesaReportFailure("frame buffer", "");
        return false;
    }
    mesaCurrent = ctx;
    // Drawn pixels keep alpha 0..1, apart from the "not drawn" mark of -1. A colour-index
    // context draws through its own vertex program instead, unclamped (mesa_index.h).
    if (ctx->visual.rgbMode) {
        glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_TRUE);
    } else if (!mesaIndexMakeCurrent(ctx)) {
        mesaUnbind();
        ctx->frameBuffer = nullptr;
        return false;
    }
    if (frameBuffer->width == 0) {
        frameBuffer->bytesBound = mesaByteStoreServes(ctx);
    }
    mesaChooseStage(ctx);
    ctx->stateChangedSinceUpdate = true; // make current marks all state changed
    mesaStateUpdate(ctx);
    mesaSettleQueue(); // the update's driver call has run when make current returns
    return true;
}

void mesaViewport(MesaContext* ctx, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height) {
    if (ctx == nullptr) {
        return;
    }
    if (ctx == mesaCurrent) {
        mesaViewportCurrent(ctx, x, y, width, height);
        return;
    }
    // OSMesa works on its current context only: bind this one for the call, then rebind.
    // A context never made current has no frame buffer and no viewport to set.
    if (ctx->frameBuffer == nullptr || !mesaBindStore(ctx, ctx->frameBuffer->bytesBound)) {
        return;
    }
    MesaContext* previous = mesaCurrent;
    mesaCurrent = ctx;
    mesaViewportCurrent(ctx, x, y, width, height);
    if (previous != nullptr && mesaBindStore(previous, previous->frameBuffer->bytesBound)) {
        mesaCurrent = previous;
    } else {
        mesaUnbind();
    }
}

void mesaDestroyVisual(MesaVisual* visual) {
    delete visual;
}

void mesaDestroyContext(MesaContext* ctx) {
    if (ctx == nullptr) {
        return;
    }
    mesaSettleQueue();
    if (ctx == mesaCurrent) {
        mesaUnbind();
    }
    OSMesaDestroyContext(ctx->osmesa);
    for (MesaContext** link = &mesaContexts; *link != nullptr; link = &(*link)->next) {
        if (*link == ctx) {
            *link = ctx->next;
            break;
        }
    }
    std::free(ctx);
}

void mesaDestroyFrameBuffer(MesaFrameBuffer* frameBuffer) {
    if (frameBuffer == nullptr) {
        return;
    }
    mesaSettleQueue();
    // OSMesa would go on writing into the freed store: a context drawing into it is unbound.
    if (mesaCurrent != nullptr && mesaCurrent->frameBuffer == frameBuffer) {
        mesaUnbind();
    }
    for (MesaContext* ctx = mesaContexts; ctx != nullptr; ctx = ctx->next) {
        if (ctx->frameBuffer == frameBuffer) {
            ctx->frameBuffer = nullptr;
        }
    }
    std::free(frameBuffer->memory);
    std::free(frameBuffer->floats);
    std::free(frameBuffer);
}

void* mesaCurrentDriverData() {
    return mesaCurrent != nullptr ? mesaCurrent->driverData : nullptr;
}

DriverOps* mesaDriverOps(MesaContext* ctx) {
    mesaSettleQueue(); // the caller may change the table the queued calls use
    return ctx != nullptr ? &ctx->ops : nullptr;
}
