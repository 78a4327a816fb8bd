// The frame's record and its replay in the float store (mesa_frame_record.h).
#include "vgadriver/mesa/mesa_frame_record.h"

#include "vgadriver/mesa/mesa_call_log.h"
#include "vgadriver/mesa/mesa_clear.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_state_calls.h"
#include "vgadriver/mesa/mesa_store_kind.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
void __real_glIndexf(GLfloat c);
void __real_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
}

std::size_t mesaRecordLogLimit = MESA_RECORD_LOG_LIMIT;

namespace {

constexpr GLenum MESA_MATRIX_MODES[3] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
constexpr GLenum MESA_MATRIX_DEPTHS[3] = {GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH,
                                          GL_TEXTURE_STACK_DEPTH};
constexpr GLenum MESA_MATRICES[3] = {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX};
constexpr GLenum MESA_MATERIALS[6] = {GL_AMBIENT,  GL_DIFFUSE,   GL_SPECULAR,
                                      GL_EMISSION, GL_SHININESS, GL_COLOR_INDEXES};

GLint mesaInteger(GLenum pname) {
    GLint value = 0;
    __real_glGetIntegerv(pname, &value);
    return value;
}

bool mesaStacksHaveRoom() {
    return mesaInteger(GL_ATTRIB_STACK_DEPTH) < mesaInteger(GL_MAX_ATTRIB_STACK_DEPTH);
}

// The clear's matrices, current values and materials.
void mesaKeepClearState(MesaFrameRecord& record) {
    record.attribDepth = mesaInteger(GL_ATTRIB_STACK_DEPTH);
    record.matrixMode = mesaInteger(GL_MATRIX_MODE);
    for (int m = 0; m < 3; ++m) {
        record.matrixDepth[m] = mesaInteger(MESA_MATRIX_DEPTHS[m]);
        glGetFloatv(MESA_MATRICES[m], record.matrices[m]);
    }
    glGetFloatv(GL_CURRENT_COLOR, record.colour);
    glGetFloatv(GL_CURRENT_SECONDARY_COLOR, record.secondaryColour);
    glGetFloatv(GL_CURRENT_NORMAL, record.normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, record.texCoord);
    glGetFloatv(GL_CURRENT_INDEX, &record.index);
    glGetFloatv(GL_CURRENT_FOG_COORD, &record.fogCoord);
    glGetBooleanv(GL_EDGE_FLAG, &record.edgeFlag);
    for (GLuint a = 0; a < 3; ++a) {
        glGetVertexAttribfv(a + 1, GL_CURRENT_VERTEX_ATTRIB, record.attributes[a]);
    }
    for (int face = 0; face < 2; ++face) {
        for (int p = 0; p < 6; ++p) {
            glGetMaterialfv(face == 0 ? GL_FRONT : GL_BACK, MESA_MATERIALS[p],
                            record.materials[face][p]);
        }
    }
}

void mesaRestoreClearState(const MesaFrameRecord& record) {
    for (int m = 0; m < 3; ++m) {
        __real_glMatrixMode(MESA_MATRIX_MODES[m]);
        for (GLint depth = mesaInteger(MESA_MATRIX_DEPTHS[m]); depth > record.matrixDepth[m];
             --depth) {
            __real_glPopMatrix();
        }
        __real_glLoadMatrixf(record.matrices[m]);
    }
    __real_glMatrixMode(static_cast<GLenum>(record.matrixMode));
    // The colour first: with colour material on it sets the material, set exactly after it.
    glColor4fv(record.colour);
    glSecondaryColor3fv(record.secondaryColour);
    glNormal3fv(record.normal);
    glTexCoord4fv(record.texCoord);
    glFogCoordf(record.fogCoord);
    glEdgeFlag(record.edgeFlag);
    __real_glIndexf(record.index);
    for (GLuint a = 0; a < 3; ++a) {
        glVertexAttrib4fv(a + 1, record.attributes[a]);
    }
    for (int face = 0; face < 2; ++face) {
        for (int p = 0; p < 6; ++p) {
            __real_glMaterialfv(face == 0 ? GL_FRONT : GL_BACK, MESA_MATERIALS[p],
                                record.materials[face][p]);
        }
    }
    mesaFlushCurrentValues(); // the next vertices start afresh, as at the clear
}

// Which of the depth and stencil buffers the clear left, whole or in part, as they were.
struct MesaLeftBuffers {
    bool depth;
    bool stencil;
};

MesaLeftBuffers mesaClearLeaves(const MesaContext* ctx, GLbitfield mask) {
    const bool hasDepth = ctx->visual.depthBits > 0;
    const bool hasStencil = ctx->visual.stencilBits > 0;
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        return {hasDepth, hasStencil};
    }
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    const GLuint stencilBits = (1u << ctx->visual.stencilBits) - 1u;
    const auto stencilMask = static_cast<GLuint>(mesaInteger(GL_STENCIL_WRITEMASK));
    const auto backStencilMask = static_cast<GLuint>(mesaInteger(GL_STENCIL_BACK_WRITEMASK));
    const bool depthCleared = (mask & GL_DEPTH_BUFFER_BIT) != 0 && depthMask == GL_TRUE;
    const bool stencilCleared = (mask & GL_STENCIL_BUFFER_BIT) != 0 &&
                                (stencilMask & stencilBits) == stencilBits &&
                                (backStencilMask & stencilBits) == stencilBits;
    return {hasDepth && !depthCleared, hasStencil && !stencilCleared};
}

// Keeps the depth and stencil buffers before their first change, or, when the attribute stacks
// have no room for the read, moves the frame to the float store now.
void mesaKeepAncillary(MesaContext* ctx) {
    MesaFrameRecord& record = ctx->record;
    if (!record.active || !record.ancillaryPending || record.ancillarySaved) {
        return;
    }
    if (!mesaStacksHaveRoom()) {
        mesaLeaveByteStoreForNow();
        return;
    }
    mesaReadAncillary(ctx, record.ancillary);
    record.ancillarySaved = true;
}

bool mesaOn(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

} // namespace

bool mesaRecordPossible(MesaContext* ctx, GLbitfield mask) {
    // Not while the program compiles a list of its own (its calls are not made), nor with no
    // room on the attribute stacks for the image writes.
    if (mesaInteger(GL_LIST_INDEX) != 0 || !mesaStacksHaveRoom()) {
        return false;
    }
    MesaFrameRecord& record = ctx->record;
    if (record.outgrown) {
        return false;
    }
    const MesaLeftBuffers left = mesaClearLeaves(ctx, mask);
    if (!left.depth && !left.stencil) {
        return true;
    }
    const MesaFrameBuffer& frameBuffer = *ctx->frameBuffer;
    const std::size_t pixels =
        static_cast<std::size_t>(frameBuffer.width) * static_cast<std::size_t>(frameBuffer.height);
    if (record.ancillaryPixels != pixels) {
        std::free(record.ancillary);
        record.ancillary = static_cast<GLuint*>(std::malloc(pixels * sizeof(GLuint)));
        record.ancillaryPixels = record.ancillary != nullptr ? pixels : 0;
    }
    return record.ancillary != nullptr;
}

void mesaRecordStart(MesaContext* ctx, GLbitfield mask) {
    MesaFrameRecord& record = ctx->record;
    record.logUsed = 0;
    record.lost = false;
    record.undoCount = 0;
    record.othersCleared = mask & ~static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT);
    const MesaLeftBuffers left = mesaClearLeaves(ctx, mask);
    record.depthPending = left.depth;
    record.stencilPending = left.stencil;
    record.ancillaryPending = left.depth || left.stencil;
    record.ancillarySaved = false;
    record.texturesDrawn = false;
    mesaKeepClearState(record);
    record.active = true;
}

void mesaRecordEnd(MesaContext* ctx) {
    ctx->record.active = false;
}

void mesaRecordBeforeDrawing(MesaContext* ctx) {
    MesaFrameRecord& record = ctx->record;
    if (!record.active) {
        return;
    }
    record.listBase = mesaInteger(GL_LIST_BASE);
    // The key of the stage in use says whether a texture is drawn with (mesa_fragment.h).
    if (!record.texturesDrawn && ctx->visual.rgbMode &&
        ctx->fragmentKey != MESA_FRAGMENT_UNCOVERED && (ctx->fragmentKey & 3u) != 0) {
        record.texturesDrawn = true;
    }
    // Only the depth and stencil tests change those buffers in drawing.
    if (record.ancillaryPending && !record.ancillarySaved &&
        ((record.depthPending && mesaOn(GL_DEPTH_TEST)) ||
         (record.stencilPending && mesaOn(GL_STENCIL_TEST)))) {
        mesaKeepAncillary(ctx); // or leaves the 8-bit store
    }
}

void mesaRecordBeforeClear(MesaContext* ctx) {
    if (ctx->record.active && ctx->record.ancillaryPending) {
        mesaKeepAncillary(ctx);
    }
}

bool mesaReplayInFloatStore(MesaContext* ctx) {
    MesaFrameRecord& record = ctx->record;
    record.active = false;
    if (record.lost) {
        std::fprintf(stderr, "ripplex: a frame is drawn again in the float store without the "
                             "calls its record could not keep\n");
    }
    // An error the program has not yet read stays its answer; the replay's own are dropped. The
    // driver is told of no state change the replay makes: it ends where the frame stood.
    const GLenum pending = __real_glGetError();
    const bool stateChanged = ctx->stateChangedSinceUpdate;
    // The state back to the clear's, whose attribute stack had room for the image read below.
    for (GLint depth = mesaInteger(GL_ATTRIB_STACK_DEPTH); depth > record.attribDepth; --depth) {
        __real_glPopAttrib();
    }
    // The depth and stencil buffers as the clear left them: kept, or, unchanged since, read
    // now from the 8-bit store.
    if (record.ancillaryPending && !record.ancillarySaved) {
        mesaReadAncillary(ctx, record.ancillary);
        record.ancillarySaved = true;
    }
    __real_glMatrixMode(GL_MODELVIEW);
    __real_glLoadIdentity();
    mesaUndoLog(ctx);
    mesaRestoreClearState(record);
    if (!mesaBindFloatStore(ctx)) {
        return false;
    }
    // The buffers the clear left, as they were at the clear, then the clear again for the rest.
    if (record.ancillaryPending) {
        mesaWriteAncillary(ctx, record.ancillary);
    }
    mesaResetStore(record.othersCleared);
    mesaChooseFragmentStage(ctx);
    mesaReplayLog(ctx);
    while (__real_glGetError() != GL_NO_ERROR) {
    }
    if (pending != GL_NO_ERROR && ctx->heldError == GL_NO_ERROR) {
        ctx->heldError = pending;
    }
    ctx->stateChangedSinceUpdate = stateChanged;
    record.logUsed = 0;
    return true;
}

unsigned char* mesaLogGrow(MesaFrameRecord& record, std::size_t bytes) {
    std::size_t capacity = record.logCapacity == 0 ? 64 * 1024 : record.logCapacity * 2;
    while (capacity - record.logUsed < bytes) {
        capacity *= 2;
    }
    // Beyond the limit only to finish the primitive under way: the frame leaves after its glEnd.
    const MesaContext* ctx = mesaCurrent;
    if (capacity > mesaRecordLogLimit) {
        record.outgrown = true;
        if (ctx == nullptr || !ctx->insideBeginEnd) {
            return nullptr;
        }
    }
    auto* log = static_cast<unsigned char*>(std::realloc(record.log, capacity));
    if (log == nullptr) {
        record.outgrown = true;
        return nullptr;
    }
    record.log = log;
    record.logCapacity = capacity;
    unsigned char* at = record.log + record.logUsed;
    record.logUsed += bytes;
    return at;
}

void mesaLogLost(MesaContext* ctx) {
    // Outside glBegin and glEnd the frame moves to the float store before the call; inside, the
    // call is made without its entry, and the frame is drawn again without it.
    if (!ctx->insideBeginEnd) {
        mesaLeaveByteStoreForNow();
        return;
    }
    ctx->record.lost = true;
}

void mesaBeforeUnloggedVertexCall() {
    MesaContext* ctx = mesaCurrent;
    if (ctx != nullptr && ctx->record.active) {
        ctx->record.lost = true;
    }
}

void mesaRecordAfterEnd(MesaContext* ctx) {
    if (ctx->record.active && ctx->record.outgrown) {
        mesaLeaveByteStoreForNow();
    }
}

void mesaRecordFree(MesaContext* ctx) {
    MesaFrameRecord& record = ctx->record;
    std::free(record.log);
    std::free(record.undo);
    std::free(record.ancillary);
    record = MesaFrameRecord{};
}
