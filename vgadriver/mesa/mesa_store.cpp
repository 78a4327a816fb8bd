// The choice between the 8-bit and the float store, their memory, the fragment stage for each,
// and the move from one to the other (mesa_store.h). OSMesa keeps depth and stencil buffers for
// each kind of store, so a change of kind copies them across.
#include "vgadriver/mesa/mesa_store.h"

#include "vgadriver/mesa/mesa_fragment.h"
#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_index.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store_carry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

bool mesaByteStoreAllowed = true;

namespace {

// A colour-index context: its 8-bit store holds indices of at most 8 bits, and the per-fragment
// operations that would act on the stored value instead of the index are off.
bool mesaIndexByteStoreCovers(const MesaContext* ctx) {
    return ctx->visual.indexBits <= 8 && !ctx->visual.alphaFlag && mesaFragmentOperationsPlain(ctx);
}

// The key of the state in force for the 8-bit store (a colour-index context's is 0 where
// covered), or MESA_FRAGMENT_UNCOVERED.
MesaFragmentKey mesaStoreKey(const MesaContext* ctx) {
    if (!mesaByteStoreAllowed || ctx->floatOnly) {
        return MESA_FRAGMENT_UNCOVERED;
    }
    if (ctx->visual.rgbMode) {
        return mesaFragmentKey(ctx);
    }
    return mesaIndexByteStoreCovers(ctx) ? 0 : MESA_FRAGMENT_UNCOVERED;
}

// The images the binding writes push the attribute stack once.
bool mesaStackHasRoom() {
    return mesaInteger(GL_ATTRIB_STACK_DEPTH) < mesaInteger(GL_MAX_ATTRIB_STACK_DEPTH);
}

// Binds the other kind of store, carrying depth and stencil across and, with the picture, the
// frame drawn so far in the 8-bit store into the float store. False (nothing changed) when
// OSMesa refused, or without room on the attribute stack or memory for what is carried.
bool mesaChangeStore(MesaContext* ctx, bool bytes, bool picture) {
    MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const bool carry = ctx->visual.depthBits > 0 || ctx->visual.stencilBits > 0;
    if (frameBuffer.width == 0) {
        return mesaBindStore(ctx, bytes); // nothing drawn to carry
    }
    if ((carry || picture) && !mesaStackHasRoom()) {
        return false;
    }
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
    if (picture) {
        glFinish(); // the 8-bit store holds the frame so far
    }
    if (!mesaBindStore(ctx, bytes)) {
        return false;
    }
    if (picture) {
        mesaWriteBytePicture(frameBuffer, frameBuffer.bytes, ctx->visual.rgbMode);
    }
    if (carry) {
        mesaWriteAncillary(frameBuffer, depthStencil.get());
    }
    return true;
}

// Moves the frame into the float store, if it is drawn in the 8-bit store, carrying what has
// been drawn; for good (the context then stays in the float store) when asked.
void mesaMoveToFloatStore(MesaContext* ctx, bool forGood) {
    ctx->floatOnly = ctx->floatOnly || forGood;
    if (!ctx->frameBuffer->bytesBound) {
        return;
    }
    if (!mesaChangeStore(ctx, false, true)) {
        std::fprintf(stderr, "ripplex: the frame could not move into the float store; it stays "
                             "in the 8-bit store\n");
        return;
    }
    mesaChooseStage(ctx);
}

// The stage for the store bound and the key of the state in force (needed only in the 8-bit
// store).
void mesaUseStage(MesaContext* ctx, MesaFragmentKey key) {
    const bool bytes = ctx->frameBuffer->bytesBound;
    const bool rgb = ctx->visual.rgbMode;
    const GLuint program =
        bytes && rgb && key != MESA_FRAGMENT_UNCOVERED ? mesaFragmentProgramFor(ctx, key) : 0;
    if (bytes && (key == MESA_FRAGMENT_UNCOVERED || (rgb && program == 0))) {
        // Before the first colour clear at a size no frame has begun: state the program sets up
        // then leaves that clear free to choose.
        mesaMoveToFloatStore(ctx, ctx->frameBuffer->framed); // which chooses the stage again
    } else if (!rgb) {
        mesaIndexChooseVariant(ctx);
    } else if (program != ctx->fragmentInUse) {
        __real_glUseProgram(program != 0 ? program : ctx->programsOwnProgram);
        ctx->fragmentInUse = program;
    }
    // The compiler's working memory (some MiB) goes once the stage is in place; a later build
    // loads it again, in about 2 ms.
    glReleaseShaderCompiler();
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

bool mesaByteStoreServes(const MesaContext* ctx) {
    return mesaStoreKey(ctx) != MESA_FRAGMENT_UNCOVERED && mesaStackHasRoom();
}

bool mesaBindStore(MesaContext* ctx, bool bytes) {
    MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    if (frameBuffer.width == 0) { // the placeholder stands for either kind
        frameBuffer.bytesBound = bytes;
        return OSMesaMakeCurrent(ctx->osmesa, frameBuffer.placeholder, GL_UNSIGNED_BYTE, 1, 1);
    }
    const std::size_t values = static_cast<std::size_t>(frameBuffer.width) *
                               static_cast<std::size_t>(frameBuffer.height) * 4;
    if (!bytes && frameBuffer.floats == nullptr) {
        frameBuffer.floats = static_cast<float*>(std::malloc(2 * values * sizeof(float)));
        if (frameBuffer.floats == nullptr) {
            return false;
        }
        frameBuffer.store = frameBuffer.floats;
        frameBuffer.spare = frameBuffer.floats + values;
    }
    void* pixels = bytes ? static_cast<void*>(frameBuffer.bytes) : frameBuffer.store;
    if (!OSMesaMakeCurrent(ctx->osmesa, pixels, bytes ? GL_UNSIGNED_BYTE : GL_FLOAT,
                           frameBuffer.width, frameBuffer.height)) {
        return false;
    }
    frameBuffer.bytesBound = bytes;
    return true;
}

bool mesaSizeStores(MesaContext* ctx, std::int32_t width, std::int32_t height) {
    MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    auto* memory =
        static_cast<std::uint8_t*>(std::malloc(2 * bytes + static_cast<std::size_t>(width) * 5));
    if (memory == nullptr) {
        return false;
    }
    const MesaFrameBuffer old = frameBuffer;
    frameBuffer = MesaFrameBuffer{};
    frameBuffer.width = width;
    frameBuffer.height = height;
    frameBuffer.memory = memory;
    frameBuffer.bytes = memory;
    frameBuffer.spareBytes = memory + bytes;
    frameBuffer.row = memory + 2 * bytes;
    if (!mesaBindStore(ctx, mesaByteStoreServes(ctx))) {
        std::free(frameBuffer.memory);
        std::free(frameBuffer.floats);
        frameBuffer = old;
        return false;
    }
    std::free(old.memory);
    std::free(old.floats);
    if (old.width == 0) {
        // OSMesa set the initial scissor box at the first binding, to the placeholder's 1 x 1;
        // the box starts as the whole buffer.
        GLint box[4];
        __real_glGetIntegerv(GL_SCISSOR_BOX, box);
        if (box[0] == 0 && box[1] == 0 && box[2] == 1 && box[3] == 1) {
            glScissor(0, 0, width, height);
        }
    }
    mesaResetStore();
    mesaChooseStage(ctx);
    return true;
}

bool mesaBindNextStore(MesaContext* ctx) {
    MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    frameBuffer.framed = true;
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
    // Without the memory to carry the buffers across, the kind stays as it is.
    const bool bound = bytes == pictureInBytes ? mesaBindStore(ctx, bytes)
                                               : mesaChangeStore(ctx, bytes, false) ||
                                                     mesaBindStore(ctx, pictureInBytes);
    if (!bound) {
        swapPicture();
        return false;
    }
    mesaUseStage(ctx, frameBuffer.bytesBound == bytes ? key : mesaStoreKey(ctx));
    return true;
}

void mesaChooseStage(MesaContext* ctx) {
    if (ctx->insideBeginEnd) {
        return; // the call that asked is refused by the library there
    }
    // The float store needs no key: nothing there depends on it.
    mesaUseStage(ctx, ctx->frameBuffer->bytesBound ? mesaStoreKey(ctx) : MESA_FRAGMENT_UNCOVERED);
}

void mesaLeaveByteStore() {
    if (mesaCurrent != nullptr && !mesaCurrent->insideBeginEnd) {
        mesaMoveToFloatStore(mesaCurrent, true);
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

bool mesaMaskedColorClear(GLbitfield mask) {
    if (mesaFullColorMask()) {
        return false;
    }
    mesaLeaveByteStore(); // a masked clear marks pixels drawn with the clear alpha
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
    return true;
}
