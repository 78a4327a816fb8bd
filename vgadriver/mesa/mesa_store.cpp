// The choice between the 8-bit and the float store, the fragment stage for each, and the move
// from one to the other (mesa_store.h). OSMesa keeps depth, stencil and accumulation buffers for
// each kind of store, so a change of kind copies depth and stencil across; accumulation is never
// carried: a context that uses it draws in the float store only.
#include "vgadriver/mesa/mesa_store.h"

#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_index.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store_carry.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

bool mesaByteStoreAllowed = true;

namespace {

// A colour-index context: its 8-bit store holds indices of at most 8 bits; blending, logical
// operations, alpha test, smoothing and a partial colour mask act on the stored value, and
// the program's own program replaces the binding's.
bool mesaIndexByteStoreCovers(const MesaContext* ctx) {
    if (ctx->visual.indexBits > 8 || ctx->visual.alphaFlag || ctx->programsOwnProgram != 0 ||
        mesaInteger(GL_RENDER_MODE) != GL_RENDER) {
        return false;
    }
    for (GLenum capability : {GL_BLEND, GL_COLOR_LOGIC_OP, GL_INDEX_LOGIC_OP, GL_ALPHA_TEST,
                              GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH}) {
        if (mesaOn(capability)) {
            return false;
        }
    }
    return mesaFullColorMask();
}

// The key of the state in force for the 8-bit store (a colour-index context's is 0 where
// covered), or MESA_FRAGMENT_UNCOVERED.
MesaFragmentKey mesaStoreKey(const MesaContext* ctx) {
    if (!mesaByteStoreAllowed || ctx->floatOnly || ctx->accumulationUsed) {
        return MESA_FRAGMENT_UNCOVERED;
    }
    if (ctx->visual.rgbMode) {
        return mesaFragmentKey(ctx);
    }
    return mesaIndexByteStoreCovers(ctx) ? 0 : MESA_FRAGMENT_UNCOVERED;
}

// The stage for the store bound and the key of the state in force (needed only in the 8-bit
// store).
void mesaUseStage(MesaContext* ctx, MesaFragmentKey key) {
    const bool bytes = ctx->frameBuffer->bytesBound;
    if (bytes && key == MESA_FRAGMENT_UNCOVERED) {
        mesaLeaveByteStore(); // which chooses again, for the float store
        return;
    }
    if (!ctx->visual.rgbMode) {
        mesaIndexChooseVariant(ctx);
        return;
    }
    const GLuint program = bytes ? mesaFragmentProgramFor(ctx, key) : 0;
    if (bytes && program == 0) {
        mesaLeaveByteStore();
        return;
    }
    if (program != ctx->fragmentInUse) {
        __real_glUseProgram(program != 0 ? program : ctx->programsOwnProgram);
        ctx->fragmentInUse = program;
    }
}

// The images the binding writes push the attribute stack once.
bool mesaStackHasRoom() {
    return mesaInteger(GL_ATTRIB_STACK_DEPTH) < mesaInteger(GL_MAX_ATTRIB_STACK_DEPTH);
}

// The frame so far, from the 8-bit store into the float store, bound: its picture, depth and
// stencil. False (nothing changed) without room on the attribute stack, without the memory for
// depth and stencil, or when OSMesa refused the float store.
bool mesaMoveToFloatStore(MesaContext* ctx) {
    MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    if (!mesaStackHasRoom()) {
        return false;
    }
    glFinish(); // the 8-bit store holds the frame so far
    const std::size_t pixels =
        static_cast<std::size_t>(frameBuffer.width) * static_cast<std::size_t>(frameBuffer.height);
    std::unique_ptr<GLuint[]> depthStencil(new (std::nothrow) GLuint[pixels]);
    if (depthStencil == nullptr) {
        return false;
    }
    mesaReadAncillary(frameBuffer, depthStencil.get());
    if (!mesaBindStore(ctx, false)) {
        return false;
    }
    mesaWriteBytePicture(frameBuffer, frameBuffer.bytes, ctx->visual.rgbMode);
    mesaWriteAncillary(frameBuffer, depthStencil.get());
    return true;
}

// Binds the other kind of store, carrying depth and stencil across when asked. False when
// OSMesa refused, or without the memory for the carry (the store then keeps its kind).
bool mesaChangeStore(MesaContext* ctx, bool bytes, bool carry) {
    const MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const std::size_t pixels =
        static_cast<std::size_t>(frameBuffer.width) * static_cast<std::size_t>(frameBuffer.height);
    std::unique_ptr<GLuint[]> depthStencil;
    if (carry) {
        depthStencil.reset(new (std::nothrow) GLuint[pixels]);
        if (depthStencil == nullptr) {
            return false;
        }
        mesaReadAncillary(frameBuffer, depthStencil.get());
    }
    if (!mesaBindStore(ctx, bytes)) {
        return false;
    }
    if (carry) {
        mesaWriteAncillary(frameBuffer, depthStencil.get());
    }
    return true;
}

// The clear colour exactly as the program set it: with fragment clamping on, OSMesa reports
// it clamped, so clamping is off for the query.
void mesaGetClearColor(GLfloat color[4]) {
    const GLint clamp = mesaInteger(GL_CLAMP_FRAGMENT_COLOR); // GL_TRUE, GL_FALSE, GL_FIXED_ONLY
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    __real_glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, static_cast<GLenum>(clamp));
}

} // namespace

bool mesaBindStore(MesaContext* ctx, bool bytes) {
    MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const bool bound = bytes ? OSMesaMakeCurrent(ctx->osmesa, frameBuffer.bytes, GL_UNSIGNED_BYTE,
                                                 frameBuffer.width, frameBuffer.height)
                             : OSMesaMakeCurrent(ctx->osmesa, frameBuffer.store, GL_FLOAT,
                                                 frameBuffer.width, frameBuffer.height);
    if (bound) {
        frameBuffer.bytesBound = bytes;
    }
    return bound;
}

bool mesaBindNextStore(MesaContext* ctx, GLbitfield mask) {
    MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const MesaFragmentKey key = mesaStoreKey(ctx);
    const bool bytes = key != MESA_FRAGMENT_UNCOVERED && mesaStackHasRoom();
    const bool pictureInBytes = frameBuffer.bytesBound;
    // The picture's store goes to the spare place, for the writers; put back if OSMesa refuses
    // the next one, as the picture is then still bound.
    const auto swapPicture = [&frameBuffer, pictureInBytes] {
        if (pictureInBytes) {
            std::swap(frameBuffer.bytes, frameBuffer.spareBytes);
        } else {
            std::swap(frameBuffer.store, frameBuffer.spare);
        }
    };
    swapPicture();
    bool bound = false;
    if (bytes == pictureInBytes) {
        bound = mesaBindStore(ctx, bytes);
    } else {
        // A buffer this clear clears whole, or one never used since the last resize, needs no
        // carrying.
        const bool whole = !mesaOn(GL_SCISSOR_TEST);
        GLboolean depthWrites = GL_TRUE;
        __real_glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        const auto stencilBits = static_cast<GLuint>((1 << ctx->visual.stencilBits) - 1);
        const bool depthCleared = whole && (mask & GL_DEPTH_BUFFER_BIT) != 0 && depthWrites;
        const bool stencilCleared =
            whole && (mask & GL_STENCIL_BUFFER_BIT) != 0 &&
            (static_cast<GLuint>(mesaInteger(GL_STENCIL_WRITEMASK)) & stencilBits) == stencilBits &&
            (static_cast<GLuint>(mesaInteger(GL_STENCIL_BACK_WRITEMASK)) & stencilBits) ==
                stencilBits;
        const bool carry =
            (ctx->visual.depthBits > 0 && frameBuffer.depthUsed && !depthCleared) ||
            (ctx->visual.stencilBits > 0 && frameBuffer.stencilUsed && !stencilCleared);
        // Without the memory to carry the buffers across, the kind stays as it is.
        bound = mesaChangeStore(ctx, bytes, carry) || mesaBindStore(ctx, pictureInBytes);
    }
    if (!bound) {
        swapPicture();
        return false;
    }
    mesaUseStage(ctx, frameBuffer.bytesBound == bytes ? key : mesaStoreKey(ctx));
    return true;
}

void mesaChooseStage(MesaContext* ctx) {
    if (ctx->insideBeginEnd || ctx->frameBuffer == nullptr) {
        return; // the call that asked is refused by the library there
    }
    mesaNoteBufferUse(ctx, 0);
    // The float store needs no key: nothing there depends on it.
    const bool bytes = ctx->frameBuffer->bytesBound;
    mesaUseStage(ctx, bytes ? mesaStoreKey(ctx) : MESA_FRAGMENT_UNCOVERED);
}

void mesaLeaveByteStore() {
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd) {
        return; // the call that asked is refused by the library there
    }
    ctx->floatOnly = true;
    if (ctx->frameBuffer == nullptr || !ctx->frameBuffer->bytesBound) {
        return;
    }
    if (!mesaMoveToFloatStore(ctx)) {
        std::fprintf(stderr, "ripplex: the frame could not move into the float store; it stays "
                             "in the 8-bit store\n");
        return;
    }
    mesaChooseStage(ctx);
}

void mesaNoteBufferUse(MesaContext* ctx, GLbitfield cleared) {
    MesaFrameBuffer* frameBuffer = ctx->frameBuffer;
    if (frameBuffer != nullptr) {
        frameBuffer->depthUsed =
            frameBuffer->depthUsed || mesaOn(GL_DEPTH_TEST) || (cleared & GL_DEPTH_BUFFER_BIT) != 0;
        frameBuffer->stencilUsed = frameBuffer->stencilUsed || mesaOn(GL_STENCIL_TEST) ||
                                   (cleared & GL_STENCIL_BUFFER_BIT) != 0;
    }
}

void mesaResetStore(GLbitfield others) {
    const bool scissor = mesaOn(GL_SCISSOR_TEST);
    GLboolean writeMask[4];
    __real_glGetBooleanv(GL_COLOR_WRITEMASK, writeMask);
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

void mesaMaskedColorClear(GLbitfield mask) {
    __real_glClear(mask);
    GLboolean writeMask[4];
    __real_glGetBooleanv(GL_COLOR_WRITEMASK, writeMask);
    GLfloat color[4];
    mesaGetClearColor(color);
    // The pixels in the box count as drawn: their alpha, the marker, is the clear alpha
    // clamped to 0..1.
    const GLfloat alpha = color[3] > 0.0f ? std::fmin(color[3], 1.0f) : 0.0f;
    __real_glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    __real_glClearColor(color[0], color[1], color[2], alpha);
    __real_glClear(GL_COLOR_BUFFER_BIT);
    __real_glClearColor(color[0], color[1], color[2], color[3]);
    __real_glColorMask(writeMask[0], writeMask[1], writeMask[2], writeMask[3]);
}
