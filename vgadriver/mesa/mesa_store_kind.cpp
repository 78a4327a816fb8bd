// The choice between the 8-bit and the float store, and the move from one to the other
// (mesa_store_kind.h). OSMesa keeps depth, stencil and accumulation buffers for each kind of
// store, so a change of kind at a clear copies depth and stencil across; accumulation is never
// carried: a context that uses it draws in the float store only.
#include "vgadriver/mesa/mesa_store_kind.h"

#include "vgadriver/mesa/mesa_frame_record.h"
#include "vgadriver/mesa/mesa_index.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_state_calls.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

bool mesaByteStoreAllowed = true;

namespace {

bool mesaOn(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

// A colour-index context: its 8-bit store holds indices of at most 8 bits; blending, logical
// operations, alpha test, smoothing and a partial colour mask act on the stored value, and
// the program's own program replaces the binding's.
bool mesaIndexByteStoreCovers(const MesaContext* ctx) {
    if (ctx->visual.indexBits > 8 || ctx->visual.alphaFlag || ctx->programsOwnProgram != 0) {
        return false;
    }
    GLint renderMode = GL_RENDER;
    __real_glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode != GL_RENDER) {
        return false;
    }
    for (GLenum capability : {GL_BLEND, GL_COLOR_LOGIC_OP, GL_INDEX_LOGIC_OP, GL_ALPHA_TEST,
                              GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH}) {
        if (mesaOn(capability)) {
            return false;
        }
    }
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    return mask[0] && mask[1] && mask[2] && mask[3];
}

bool mesaBindStore(MesaContext* ctx, bool bytes) {
    MesaFrameBuffer* frameBuffer = ctx->frameBuffer;
    const bool bound = bytes ? OSMesaMakeCurrent(ctx->osmesa, frameBuffer->bytes, GL_UNSIGNED_BYTE,
                                                 frameBuffer->width, frameBuffer->height)
                             : OSMesaMakeCurrent(ctx->osmesa, frameBuffer->store, GL_FLOAT,
                                                 frameBuffer->width, frameBuffer->height);
    if (bound) {
        frameBuffer->bytesBound = bytes;
        ctx->fragmentStale = true;
    }
    return bound;
}

// The pixel storage modes, kept by hand: the program's client attribute stack may be full.
constexpr GLenum MESA_PIXEL_STORE[16] = {
    GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH,   GL_UNPACK_SKIP_ROWS,
    GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES,
    GL_PACK_SWAP_BYTES,    GL_PACK_LSB_FIRST,   GL_PACK_ROW_LENGTH,     GL_PACK_SKIP_ROWS,
    GL_PACK_SKIP_PIXELS,   GL_PACK_ALIGNMENT,   GL_PACK_IMAGE_HEIGHT,   GL_PACK_SKIP_IMAGES};

// What image writes and reads change besides the attribute stack's groups.
struct MesaImageState {
    GLint program;
    GLint unpackBuffer;
    GLint packBuffer;
    GLint pixelStore[16];
};

// The state for writing and reading whole images of the bound buffers with glDrawPixels and
// glReadPixels, every per-fragment operation off, no pixel buffer bound, tight rows; saved and
// restored around them.
void mesaBeginImageWrites(MesaImageState& saved) {
    __real_glPushAttrib(GL_ALL_ATTRIB_BITS);
    __real_glGetIntegerv(GL_CURRENT_PROGRAM, &saved.program);
    __real_glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &saved.unpackBuffer);
    __real_glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &saved.packBuffer);
    for (int k = 0; k < 16; ++k) {
        __real_glGetIntegerv(MESA_PIXEL_STORE[k], &saved.pixelStore[k]);
        const bool alignment =
            MESA_PIXEL_STORE[k] == GL_UNPACK_ALIGNMENT || MESA_PIXEL_STORE[k] == GL_PACK_ALIGNMENT;
        glPixelStorei(MESA_PIXEL_STORE[k], alignment ? 1 : 0);
    }
    __real_glUseProgram(0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    for (GLenum capability :
         {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_COLOR_LOGIC_OP, GL_FOG,
          GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_DITHER}) {
        __real_glDisable(capability);
    }
    __real_glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    __real_glStencilMask(~0u);
    __real_glPixelTransferf(GL_DEPTH_SCALE, 1.0f);
    __real_glPixelTransferf(GL_DEPTH_BIAS, 0.0f);
    __real_glPixelTransferi(GL_INDEX_SHIFT, 0);
    __real_glPixelTransferi(GL_INDEX_OFFSET, 0);
    __real_glPixelTransferi(GL_MAP_STENCIL, GL_FALSE);
    __real_glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE}) {
        __real_glPixelTransferf(scale, 1.0f);
    }
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS}) {
        __real_glPixelTransferf(bias, 0.0f);
    }
    glPixelZoom(1.0f, 1.0f);
    glWindowPos2i(0, 0);
}

void mesaEndImageWrites(const MesaImageState& saved) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(saved.unpackBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(saved.packBuffer));
    for (int k = 0; k < 16; ++k) {
        glPixelStorei(MESA_PIXEL_STORE[k], saved.pixelStore[k]);
    }
    __real_glUseProgram(static_cast<GLuint>(saved.program));
    __real_glPopAttrib();
}

// Binds the other kind of store, carrying depth and stencil across when asked. False when
// OSMesa refused, or without the memory for the carry (the store then keeps its kind).
bool mesaChangeStore(MesaContext* ctx, bool bytes, bool carryDepth) {
    const MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const std::size_t pixels =
        static_cast<std::size_t>(frameBuffer.width) * static_cast<std::size_t>(frameBuffer.height);
    std::unique_ptr<GLuint[]> depthStencil;
    if (carryDepth) {
        depthStencil.reset(new (std::nothrow) GLuint[pixels]);
        if (depthStencil == nullptr) {
            return false;
        }
        mesaReadAncillary(ctx, depthStencil.get());
    }
    if (!mesaBindStore(ctx, bytes)) {
        return false;
    }
    if (carryDepth) {
        mesaWriteAncillary(ctx, depthStencil.get());
    }
    return true;
}

// An RGB context's key for the 8-bit store, uncovered also while the store is not allowed.
MesaFragmentKey mesaByteStoreKey(const MesaContext* ctx) {
    if (!mesaByteStoreAllowed || ctx->floatOnly || ctx->accumulationUsed) {
        return MESA_FRAGMENT_UNCOVERED;
    }
    return mesaFragmentKey(ctx);
}

// The key of the current state for the 8-bit store; a colour-index context's is 0 when covered.
MesaFragmentKey mesaStoreKey(const MesaContext* ctx) {
    if (ctx->visual.rgbMode) {
        return mesaByteStoreKey(ctx);
    }
    const bool covers = mesaByteStoreAllowed && !ctx->floatOnly && !ctx->accumulationUsed &&
                        mesaIndexByteStoreCovers(ctx);
    return covers ? 0 : MESA_FRAGMENT_UNCOVERED;
}

// The fragment stage for the store bound and the key of the state in force.
void mesaChooseFragmentStageFor(MesaContext* ctx, MesaFragmentKey key) {
    ctx->fragmentStale = false;
    ctx->fragmentKey = key;
    const bool bytes = ctx->frameBuffer != nullptr && ctx->frameBuffer->bytesBound;
    if (bytes && key == MESA_FRAGMENT_UNCOVERED) {
        mesaLeaveByteStore(); // which chooses again, for the float store
        return;
    }
    if (!ctx->visual.rgbMode) {
        mesaIndexBegin(ctx); // the index program's variant for the store and the lighting
        return;
    }
    const GLuint program = bytes ? mesaFragmentProgramFor(ctx->fragment, key) : 0;
    if (bytes && program == 0) {
        mesaLeaveByteStore();
        return;
    }
    if (program != ctx->fragmentInUse) {
        __real_glUseProgram(program != 0 ? program : ctx->programsOwnProgram);
        ctx->fragmentInUse = program;
    }
}

} // namespace

bool mesaByteStoreCovers(const MesaContext* ctx) {
    return mesaStoreKey(ctx) != MESA_FRAGMENT_UNCOVERED;
}

bool mesaBindNextStore(MesaContext* ctx, GLbitfield mask) {
    MesaFrameBuffer* frameBuffer = ctx->frameBuffer;
    const MesaFragmentKey key = mesaStoreKey(ctx);
    // The 8-bit store only for a frame that can be recorded, to be drawn again if it must leave.
    const bool bytes = key != MESA_FRAGMENT_UNCOVERED && mesaRecordPossible(ctx, mask);
    const bool pictureInBytes = frameBuffer->bytesBound;
    // The picture's store goes to the spare place, for the writers; put back if OSMesa refuses
    // the next one, as the picture is then still bound.
    const auto swapPicture = [frameBuffer, pictureInBytes] {
        if (pictureInBytes) {
            std::swap(frameBuffer->bytes, frameBuffer->spareBytes);
        } else {
            std::swap(frameBuffer->store, frameBuffer->spare);
        }
    };
    swapPicture();
    bool bound = false;
    if (bytes == pictureInBytes) {
        bound = mesaBindStore(ctx, bytes);
    } else {
        const MesaVisual& visual = ctx->visual;
        const GLbitfield both = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        const bool cleared = (mask & both) == both && !mesaOn(GL_SCISSOR_TEST);
        const bool carry = (visual.depthBits > 0 || visual.stencilBits > 0) && !cleared &&
                           frameBuffer->ancillaryUsed;
        // Without the memory to carry the buffers across, the kind stays as it is.
        bound = mesaChangeStore(ctx, bytes, carry) || mesaBindStore(ctx, pictureInBytes);
    }
    if (!bound) {
        swapPicture();
        return false;
    }
    // Drawing may start without a glBegin (glRect, arrays); when the kind stayed as it was for
    // want of memory, the key decides again.
    const bool inBytes = frameBuffer->bytesBound;
    mesaChooseFragmentStageFor(ctx, inBytes == bytes ? key : mesaStoreKey(ctx));
    return true;
}

namespace {

void mesaLeave(bool forGood) {
    MesaContext* ctx = mesaCurrent;
    if (ctx == nullptr || ctx->insideBeginEnd) {
        return; // the call that asked is refused by the library there
    }
    if (ctx->frameBuffer == nullptr || !ctx->frameBuffer->bytesBound) {
        return;
    }
    if (forGood) {
        ctx->floatOnly = true;
    }
    glFinish(); // the writes of the frame so far are done before the stores change
    if (!mesaReplayInFloatStore(ctx)) {
        std::fprintf(stderr, "ripplex: the rendering library refused the float store; the frame "
                             "stays in the 8-bit store\n");
        return;
    }
    mesaChooseFragmentStage(ctx);
}

} // namespace

void mesaLeaveByteStore() {
    mesaLeave(true);
}

void mesaLeaveByteStoreForNow() {
    mesaLeave(false);
}

bool mesaBindFloatStore(MesaContext* ctx) {
    return mesaBindStore(ctx, false);
}

void mesaReadAncillary(MesaContext* ctx, GLuint* into) {
    const MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    MesaImageState saved{};
    mesaBeginImageWrites(saved);
    __real_glReadPixels(0, 0, frameBuffer.width, frameBuffer.height, GL_DEPTH_STENCIL,
                        GL_UNSIGNED_INT_24_8, into);
    mesaEndImageWrites(saved);
}

void mesaWriteAncillary(MesaContext* ctx, const GLuint* from) {
    const MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const std::size_t width = static_cast<std::size_t>(frameBuffer.width);
    MesaImageState saved{};
    mesaBeginImageWrites(saved);
    __real_glEnable(GL_DEPTH_TEST);
    __real_glDepthFunc(GL_ALWAYS);
    __real_glDepthMask(GL_TRUE);
    __real_glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Depth as floats, stencil as indexes, a band of rows at a time: the library's own unpacking
    // of GL_UNSIGNED_INT_24_8 can move a depth value by one, while each 24-bit value's nearest
    // float, drawn as GL_DEPTH_COMPONENT, comes back exactly.
    constexpr std::size_t bandPixels = 16384;
    static GLfloat depth[bandPixels];
    static GLubyte stencil[bandPixels];
    for (std::size_t x = 0; x < width; x += bandPixels) {
        const std::size_t span = std::min(width - x, bandPixels);
        const std::size_t rows = std::max<std::size_t>(1, bandPixels / width);
        for (std::int32_t y = 0; y < frameBuffer.height; y += static_cast<std::int32_t>(rows)) {
            const auto band = static_cast<std::int32_t>(
                std::min<std::size_t>(rows, static_cast<std::size_t>(frameBuffer.height - y)));
            for (std::int32_t row = 0; row < band; ++row) {
                const GLuint* packed = from + static_cast<std::size_t>(y + row) * width + x;
                for (std::size_t k = 0; k < span; ++k) {
                    depth[static_cast<std::size_t>(row) * span + k] =
                        static_cast<GLfloat>(static_cast<double>(packed[k] >> 8) / 16777215.0);
                    stencil[static_cast<std::size_t>(row) * span + k] =
                        static_cast<GLubyte>(packed[k] & 0xFFu);
                }
            }
            glWindowPos2i(static_cast<GLint>(x), y);
            __real_glDrawPixels(static_cast<GLsizei>(span), band, GL_DEPTH_COMPONENT, GL_FLOAT,
                                depth);
            __real_glDrawPixels(static_cast<GLsizei>(span), band, GL_STENCIL_INDEX,
                                GL_UNSIGNED_BYTE, stencil);
        }
    }
    mesaEndImageWrites(saved);
}

void mesaChooseFragmentStage(MesaContext* ctx) {
    const bool bytes = ctx->frameBuffer != nullptr && ctx->frameBuffer->bytesBound;
    // The float store needs no key: nothing there depends on it.
    mesaChooseFragmentStageFor(ctx, bytes ? mesaStoreKey(ctx) : MESA_FRAGMENT_UNCOVERED);
}
