// The frame record's undo log (mesa_frame_record.h): before each state call the binding sees in
// a recorded frame, the value it replaces, queried from the library; restored newest first
// when the frame is drawn again. A name the library does not know is not logged: the call
// that names it changes nothing.
#include "vgadriver/mesa/mesa_frame_record.h"

#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_state_calls.h"
#include "vgadriver/mesa/mesa_store_kind.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// The kind picks the call mesaRestore makes and so how the entry is read. ENABLE, LIGHT, TEXGEN,
// TEXENV, BINDING and CLIP_PLANE use the target, while STATE leaves it 0 and goes by the pname
// alone.
enum MesaUndoKind : std::uint8_t {
    MESA_UNDO_ENABLE,
    MESA_UNDO_STATE,
    MESA_UNDO_LIGHT,
    MESA_UNDO_TEXGEN,
    MESA_UNDO_TEXENV,
    MESA_UNDO_BINDING,
    MESA_UNDO_CLIP_PLANE,
};

// The names queried for a logged name, in order: a group set by one call, or the name alone
// with its count of values; none for a name not logged this way.
struct MesaStateNames {
    // The two stencil groups fill all six. In a shorter group the rest are 0 and lie beyond count,
    // so they are not queried.
    GLenum names[6];
    int count;  // names in the group
    int values; // values of a single name (its count when count is 1)
};

// The order of the names in a group is the order of the entry's values, and mesaRestoreState reads
// them by position. Reordering a group here without its case there would restore values into the
// wrong arguments.
MesaStateNames mesaStateNames(GLenum pname) {
    switch (pname) {
    case GL_BLEND_SRC_RGB:
        return {{GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA}, 4, 1};
    case GL_ALPHA_TEST_FUNC:
        return {{GL_ALPHA_TEST_FUNC, GL_ALPHA_TEST_REF}, 2, 1};
    case GL_STENCIL_FUNC:
        // The front face's three come first, then the back's: values 0 to 2 and 3 to 5. One
        // glStencilFunc call replaces both faces, which may have differed before it.
        return {{GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_BACK_FUNC,
                 GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK},
                6,
                1};
    case GL_STENCIL_FAIL:
        return {{GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS,
                 GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL,
                 GL_STENCIL_BACK_PASS_DEPTH_PASS},
                6,
                1};
    case GL_STENCIL_WRITEMASK:
        return {{GL_STENCIL_WRITEMASK, GL_STENCIL_BACK_WRITEMASK}, 2, 1};
    case GL_POLYGON_OFFSET_FACTOR:
        return {{GL_POLYGON_OFFSET_FACTOR, GL_POLYGON_OFFSET_UNITS}, 2, 1};
    case GL_COLOR_MATERIAL_FACE:
        return {{GL_COLOR_MATERIAL_FACE, GL_COLOR_MATERIAL_PARAMETER}, 2, 1};
    case GL_LINE_STIPPLE_PATTERN:
        return {{GL_LINE_STIPPLE_PATTERN, GL_LINE_STIPPLE_REPEAT}, 2, 1};
    case GL_POLYGON_MODE:
    // One query of these names gives both values: front and back mode, or near and far.
    case GL_DEPTH_RANGE:
        return {{pname}, 1, 2};
    case GL_COLOR_WRITEMASK:
    case GL_SCISSOR_BOX:
    case GL_VIEWPORT:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_FOG_COLOR:
        return {{pname}, 1, 4};
    case GL_SHADE_MODEL:
    case GL_FRONT_FACE:
    case GL_CULL_FACE_MODE:
    case GL_LOGIC_OP_MODE:
    case GL_DEPTH_FUNC:
    case GL_DEPTH_WRITEMASK:
    case GL_INDEX_WRITEMASK:
    case GL_DRAW_BUFFER:
    case GL_LINE_WIDTH:
    case GL_POINT_SIZE:
    case GL_DEPTH_CLEAR_VALUE:
    case GL_STENCIL_CLEAR_VALUE:
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
    case GL_LIGHT_MODEL_TWO_SIDE:
    case GL_LIGHT_MODEL_COLOR_CONTROL:
    case GL_FOG_MODE:
    case GL_FOG_DENSITY:
    case GL_FOG_START:
    case GL_FOG_END:
    case GL_FOG_INDEX:
    case GL_FOG_COORD_SRC:
    case GL_PERSPECTIVE_CORRECTION_HINT:
    case GL_POINT_SMOOTH_HINT:
    case GL_LINE_SMOOTH_HINT:
    case GL_POLYGON_SMOOTH_HINT:
    case GL_FOG_HINT:
    case GL_CLAMP_VERTEX_COLOR:
    case GL_CLAMP_FRAGMENT_COLOR:
    case GL_CLAMP_READ_COLOR:
    case GL_MAP_COLOR:
    case GL_MAP_STENCIL:
    case GL_INDEX_SHIFT:
    case GL_INDEX_OFFSET:
    case GL_RED_SCALE:
    case GL_RED_BIAS:
    case GL_GREEN_SCALE:
    case GL_GREEN_BIAS:
    case GL_BLUE_SCALE:
    case GL_BLUE_BIAS:
    case GL_ALPHA_SCALE:
    case GL_ALPHA_BIAS:
    case GL_DEPTH_SCALE:
    case GL_DEPTH_BIAS:
        return {{pname}, 1, 1};
    default:
        // A count of 0 makes mesaLogState return before it takes an entry.
        return {{}, 0, 0};
    }
}

// How many values a light's parameter has; 0 marks a name that is not a light's, which
// mesaLogLight does not log.
int mesaLightValues(GLenum pname) {
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
        return 4;
    case GL_SPOT_DIRECTION:
        return 3;
    case GL_SPOT_EXPONENT:
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
        return 1;
    default:
        return 0;
    }
}

// The names are checked against their target, since a name belongs to one target only:
// GL_TEXTURE_LOD_BIAS with GL_TEXTURE_ENV gives 0 and is not logged.
int mesaTexEnvValues(GLenum target, GLenum pname) {
    if (target == GL_TEXTURE_FILTER_CONTROL) {
        return pname == GL_TEXTURE_LOD_BIAS ? 1 : 0;
    }
    if (target == GL_POINT_SPRITE) {
        return pname == GL_COORD_REPLACE ? 1 : 0;
    }
    if (target != GL_TEXTURE_ENV) {
        return 0;
    }
    switch (pname) {
    case GL_TEXTURE_ENV_COLOR:
        return 4;
    case GL_TEXTURE_ENV_MODE:
    case GL_COMBINE_RGB:
    case GL_COMBINE_ALPHA:
    case GL_SRC0_RGB:
    case GL_SRC1_RGB:
    case GL_SRC2_RGB:
    case GL_SRC0_ALPHA:
    case GL_SRC1_ALPHA:
    case GL_SRC2_ALPHA:
    case GL_OPERAND0_RGB:
    case GL_OPERAND1_RGB:
    case GL_OPERAND2_RGB:
    case GL_OPERAND0_ALPHA:
    case GL_OPERAND1_ALPHA:
    case GL_OPERAND2_ALPHA:
    case GL_RGB_SCALE:
    // Also a pixel transfer name in mesaStateNames. The entry's kind keeps the two apart: TEXENV
    // goes back through glTexEnvfv, STATE through glPixelTransferf.
    case GL_ALPHA_SCALE:
        return 1;
    default:
        return 0;
    }
}

// The query that answers with the texture bound to a target; 0 for a target not listed, whose
// binding is then not logged.
GLenum mesaBindingName(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D:
        return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_2D:
        return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_RECTANGLE:
        return GL_TEXTURE_BINDING_RECTANGLE;
    case GL_TEXTURE_1D_ARRAY:
        return GL_TEXTURE_BINDING_1D_ARRAY;
    case GL_TEXTURE_2D_ARRAY:
        return GL_TEXTURE_BINDING_2D_ARRAY;
    default:
        return 0;
    }
}

// A new entry at the end of the current context's log, or none outside a recorded frame. Without
// the memory for it the frame moves to the float store now, before the call.
MesaUndo* mesaNewUndo(MesaUndoKind kind, GLenum target, GLenum pname) {
    MesaContext* ctx = mesaCurrent;
    // Between glBegin and glEnd the library refuses state calls and queries alike, so there is no
    // replaced value to note.
    if (ctx == nullptr || !ctx->record.active || ctx->insideBeginEnd) {
        return nullptr;
    }
    MesaFrameRecord& record = ctx->record;
    if (record.undoCount == record.undoCapacity) {
        // The log doubles as it fills: 64 entries, then 128, then 256.
        const std::size_t capacity = record.undoCapacity == 0 ? 64 : record.undoCapacity * 2;
        auto* undo = static_cast<MesaUndo*>(std::realloc(record.undo, capacity * sizeof(MesaUndo)));
        if (undo == nullptr) {
            // A failed realloc leaves the old block as it was, and undo and undoCapacity are not
            // yet touched, so the entries made so far can still be undone in the move. The null
            // return makes the caller skip its query.
            mesaLeaveByteStoreForNow();
            return nullptr;
        }
        record.undo = undo;
        record.undoCapacity = capacity;
    }
    // The entry counts from here on, with its values all 0 until the caller fills them. The
    // pointer holds only until the next call, whose realloc may move the array.
    MesaUndo* entry = &record.undo[record.undoCount++];
    *entry = MesaUndo{kind, target, pname, {}};
    return entry;
}

// Takes the first four of an entry's eight values, for the library's float calls. Values the state
// does not have are 0 from mesaNewUndo and are ignored by the call they are passed to.
void mesaFloats(const GLdouble* values, GLfloat floats[4]) {
    for (int k = 0; k < 4; ++k) {
        floats[k] = static_cast<GLfloat>(values[k]);
    }
}

// Enumerants, like other 32-bit integers, fit a double exactly, so the trip through the entry's
// GLdouble values loses nothing.
GLenum mesaEnum(GLdouble value) {
    return static_cast<GLenum>(value);
}

GLint mesaInt(GLdouble value) {
    return static_cast<GLint>(value);
}

GLuint mesaUint(GLdouble value) {
    return static_cast<GLuint>(value);
}

// Gives back one name or group logged by mesaLogState, with v in the order of mesaStateNames. A
// state set for front and back together is restored face by face, since the two may have differed.
void mesaRestoreState(GLenum pname, const GLdouble* v) {
    GLfloat f[4];
    mesaFloats(v, f);
    switch (pname) {
    case GL_BLEND_SRC_RGB:
        // The separate form, because the colour and alpha factors may have differed before a
        // glBlendFunc that set them together.
        glBlendFuncSeparate(mesaEnum(v[0]), mesaEnum(v[1]), mesaEnum(v[2]), mesaEnum(v[3]));
        return;
    case GL_ALPHA_TEST_FUNC:
        __real_glAlphaFunc(mesaEnum(v[0]), f[1]);
        return;
    case GL_STENCIL_FUNC:
        glStencilFuncSeparate(GL_FRONT, mesaEnum(v[0]), mesaInt(v[1]), mesaUint(v[2]));
        glStencilFuncSeparate(GL_BACK, mesaEnum(v[3]), mesaInt(v[4]), mesaUint(v[5]));
        return;
    case GL_STENCIL_FAIL:
        glStencilOpSeparate(GL_FRONT, mesaEnum(v[0]), mesaEnum(v[1]), mesaEnum(v[2]));
        glStencilOpSeparate(GL_BACK, mesaEnum(v[3]), mesaEnum(v[4]), mesaEnum(v[5]));
        return;
    case GL_STENCIL_WRITEMASK:
        glStencilMaskSeparate(GL_FRONT, mesaUint(v[0]));
        glStencilMaskSeparate(GL_BACK, mesaUint(v[1]));
        return;
    case GL_POLYGON_OFFSET_FACTOR:
        __real_glPolygonOffset(f[0], f[1]);
        return;
    case GL_COLOR_MATERIAL_FACE:
        __real_glColorMaterial(mesaEnum(v[0]), mesaEnum(v[1]));
        return;
    case GL_LINE_STIPPLE_PATTERN:
        // The arguments are swapped: the group queries the pattern first, but glLineStipple takes
        // the repeat first. Pattern 0x00FF with repeat 2 is kept as {255, 2} and restored as
        // glLineStipple(2, 255).
        __real_glLineStipple(mesaInt(v[1]), static_cast<GLushort>(mesaUint(v[0])));
        return;
    case GL_POLYGON_MODE:
        __real_glPolygonMode(GL_FRONT, mesaEnum(v[0]));
        __real_glPolygonMode(GL_BACK, mesaEnum(v[1]));
        return;
    case GL_DEPTH_RANGE:
        // Taken from the doubles rather than from f, so that the range is not rounded to float;
        // the depth clear value below likewise.
        __real_glDepthRange(v[0], v[1]);
        return;
    case GL_COLOR_WRITEMASK:
        __real_glColorMask(v[0] != 0.0, v[1] != 0.0, v[2] != 0.0, v[3] != 0.0);
        return;
    case GL_SCISSOR_BOX:
        __real_glScissor(mesaInt(v[0]), mesaInt(v[1]), mesaInt(v[2]), mesaInt(v[3]));
        return;
    case GL_VIEWPORT:
        __real_glViewport(mesaInt(v[0]), mesaInt(v[1]), mesaInt(v[2]), mesaInt(v[3]));
        return;
    case GL_SHADE_MODEL:
        __real_glShadeModel(mesaEnum(v[0]));
        return;
    case GL_FRONT_FACE:
        __real_glFrontFace(mesaEnum(v[0]));
        return;
    case GL_CULL_FACE_MODE:
        __real_glCullFace(mesaEnum(v[0]));
        return;
    case GL_LOGIC_OP_MODE:
        __real_glLogicOp(mesaEnum(v[0]));
        return;
    case GL_DEPTH_FUNC:
        __real_glDepthFunc(mesaEnum(v[0]));
        return;
    case GL_DEPTH_WRITEMASK:
        __real_glDepthMask(v[0] != 0.0);
        return;
    case GL_INDEX_WRITEMASK:
        __real_glIndexMask(mesaUint(v[0]));
        return;
    case GL_DRAW_BUFFER:
        __real_glDrawBuffer(mesaEnum(v[0]));
        return;
    case GL_LINE_WIDTH:
        __real_glLineWidth(f[0]);
        return;
    case GL_POINT_SIZE:
        __real_glPointSize(f[0]);
        return;
    case GL_DEPTH_CLEAR_VALUE:
        __real_glClearDepth(v[0]);
        return;
    case GL_STENCIL_CLEAR_VALUE:
        __real_glClearStencil(mesaInt(v[0]));
        return;
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
    case GL_LIGHT_MODEL_TWO_SIDE:
    case GL_LIGHT_MODEL_COLOR_CONTROL:
        // The same name serves the query and the call, so one case does for the group. Enumerants
        // and booleans pass as floats exactly, being far below 2^24.
        __real_glLightModelfv(pname, f);
        return;
    case GL_FOG_COLOR:
    case GL_FOG_MODE:
    case GL_FOG_DENSITY:
    case GL_FOG_START:
    case GL_FOG_END:
    case GL_FOG_INDEX:
    case GL_FOG_COORD_SRC:
        __real_glFogfv(pname, f);
        return;
    case GL_PERSPECTIVE_CORRECTION_HINT:
    case GL_POINT_SMOOTH_HINT:
    case GL_LINE_SMOOTH_HINT:
    case GL_POLYGON_SMOOTH_HINT:
    case GL_FOG_HINT:
        __real_glHint(pname, mesaEnum(v[0]));
        return;
    case GL_CLAMP_VERTEX_COLOR:
    case GL_CLAMP_FRAGMENT_COLOR:
    case GL_CLAMP_READ_COLOR:
        __real_glClampColor(pname, mesaEnum(v[0]));
        return;
    // Reached by the names from GL_MAP_COLOR to GL_DEPTH_BIAS in mesaStateNames. A name added
    // there without a case of its own here would end up in glPixelTransferf.
    default: // pixel transfer
        __real_glPixelTransferf(pname, f[0]);
        return;
    }
}

void mesaRestore(const MesaUndo& entry) {
    GLfloat f[4];
    mesaFloats(entry.values, f);
    switch (entry.kind) {
    case MESA_UNDO_ENABLE:
        if (entry.values[0] != 0.0) {
            // Enabling GL_COLOR_MATERIAL copies the current colour into the material. That does no
            // harm here, as the replay sets the materials after the undo.
            __real_glEnable(entry.target);
        } else {
            __real_glDisable(entry.target);
        }
        return;
    case MESA_UNDO_STATE:
        mesaRestoreState(entry.pname, entry.values);
        return;
    case MESA_UNDO_LIGHT:
        // A light's position and spot direction are queried in eye coordinates, and setting them
        // applies the modelview matrix again. Under the identity a position of {0, 0, 5, 1} goes
        // back as it was; eye planes and clip planes depend on this too.
        __real_glLightfv(entry.target, entry.pname, f);
        return;
    case MESA_UNDO_TEXGEN:
        __real_glTexGendv(entry.target, entry.pname, entry.values);
        return;
    case MESA_UNDO_TEXENV:
        __real_glTexEnvfv(entry.target, entry.pname, f);
        return;
    case MESA_UNDO_BINDING:
        // Name 0 brings back the target's default texture.
        __real_glBindTexture(entry.target, mesaUint(entry.values[0]));
        return;
    case MESA_UNDO_CLIP_PLANE:
        __real_glClipPlane(entry.target, entry.values);
        return;
    default:
        return;
    }
}

} // namespace

// Like the other log functions, this must run before the call it stands for, while the library
// still answers with the old value. A call that changes nothing is logged too, and its undo has no
// effect.
void mesaLogEnable(GLenum capability) {
    if (MesaUndo* entry = mesaNewUndo(MESA_UNDO_ENABLE, capability, 0)) {
        entry->values[0] = glIsEnabled(capability) == GL_TRUE ? 1.0 : 0.0;
    }
}

void mesaLogState(GLenum pname) {
    const MesaStateNames names = mesaStateNames(pname);
    // Checked before an entry is taken, so that an unknown name leaves no entry of zeros to be
    // restored.
    if (names.count == 0) {
        return;
    }
    if (MesaUndo* entry = mesaNewUndo(MESA_UNDO_STATE, 0, pname)) {
        if (names.count == 1) {
            // The library writes as many values as the name has, at most four for the names of
            // mesaStateNames, and the entry has room for eight.
            glGetDoublev(pname, entry->values);
            return;
        }
        for (int k = 0; k < names.count; ++k) {
            // Each name of a group has a single value, so the k-th goes to slot k: for
            // GL_ALPHA_TEST_FUNC the function to 0, the reference to 1.
            glGetDoublev(names.names[k], &entry->values[k]);
        }
    }
}

void mesaLogLight(GLenum light, GLenum pname) {
    const int values = mesaLightValues(pname);
    GLint lights = 0;
    __real_glGetIntegerv(GL_MAX_LIGHTS, &lights);
    // With GL_MAX_LIGHTS at 8, GL_LIGHT0 to GL_LIGHT0 + 7 pass. A light outside the range is not
    // logged.
    if (values == 0 || light < GL_LIGHT0 || light >= GL_LIGHT0 + static_cast<GLenum>(lights)) {
        return;
    }
    if (MesaUndo* entry = mesaNewUndo(MESA_UNDO_LIGHT, light, pname)) {
        // The query writes only the values the name has and the rest stay 0: a spot cutoff of 180
        // is kept as {180, 0, 0, 0}.
        GLfloat floats[4] = {};
        glGetLightfv(light, pname, floats);
        for (int k = 0; k < 4; ++k) {
            entry->values[k] = floats[k];
        }
    }
}

void mesaLogTexGen(GLenum coord, GLenum pname) {
    const bool knownCoord = coord == GL_S || coord == GL_T || coord == GL_R || coord == GL_Q;
    const bool knownName =
        pname == GL_TEXTURE_GEN_MODE || pname == GL_OBJECT_PLANE || pname == GL_EYE_PLANE;
    if (!knownCoord || !knownName) {
        return;
    }
    if (MesaUndo* entry = mesaNewUndo(MESA_UNDO_TEXGEN, coord, pname)) {
        // The mode fills one value, a plane four. An eye plane comes back already in eye
        // coordinates.
        glGetTexGendv(coord, pname, entry->values);
    }
}

void mesaLogTexEnv(GLenum target, GLenum pname) {
    if (mesaTexEnvValues(target, pname) == 0) {
        return;
    }
    if (MesaUndo* entry = mesaNewUndo(MESA_UNDO_TEXENV, target, pname)) {
        GLfloat floats[4] = {};
        glGetTexEnvfv(target, pname, floats);
        for (int k = 0; k < 4; ++k) {
            entry->values[k] = floats[k];
        }
    }
}

void mesaLogBinding(GLenum target) {
    const GLenum name = mesaBindingName(target);
    if (name == 0) {
        return;
    }
    if (MesaUndo* entry = mesaNewUndo(MESA_UNDO_BINDING, target, name)) {
        GLint texture = 0;
        __real_glGetIntegerv(name, &texture);
        // Only the texture's name is kept, not its image; mesaBeforeTextureChange guards the
        // images.
        entry->values[0] = texture;
    }
}

void mesaLogClipPlane(GLenum plane) {
    GLint planes = 0;
    __real_glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    if (plane < GL_CLIP_PLANE0 || plane >= GL_CLIP_PLANE0 + static_cast<GLenum>(planes)) {
        return;
    }
    if (MesaUndo* entry = mesaNewUndo(MESA_UNDO_CLIP_PLANE, plane, 0)) {
        // The plane's four coefficients, in eye coordinates.
        glGetClipPlane(plane, entry->values);
    }
}

void mesaUndoLog(MesaContext* ctx) {
    MesaFrameRecord& record = ctx->record;
    // Newest first, so that a state set more than once ends at the clear's value: a line width
    // going from 1 to 2 to 3 logs 1, then 2, and is undone to 2, then 1. Counting down to 1 and
    // indexing k - 1 keeps the unsigned counter from wrapping when the log is empty.
    for (std::size_t k = record.undoCount; k > 0; --k) {
        mesaRestore(record.undo[k - 1]);
    }
    // The array itself is kept for the next frame; mesaRecordFree releases it.
    record.undoCount = 0;
}

namespace {

// The condition under which mesaNewUndo makes an entry. It turns false once the frame has moved,
// as the replay ends the record, so later calls of that frame pass straight through.
bool mesaRecording() {
    return mesaCurrent != nullptr && mesaCurrent->record.active && !mesaCurrent->insideBeginEnd;
}

GLint mesaIntegerNow(GLenum pname) {
    GLint value = 0;
    __real_glGetIntegerv(pname, &value);
    return value;
}

} // namespace

// Pops of matrices pushed since the clear may go ahead. With a depth of 1 at the clear and one
// push, the pop at depth 2 passes, and a further one at depth 1 moves the frame first.
void mesaBeforePopMatrix() {
    if (!mesaRecording()) {
        return;
    }
    const MesaFrameRecord& record = mesaCurrent->record;
    const GLint mode = mesaIntegerNow(GL_MATRIX_MODE);
    // The second number is the stack's index in the record's matrixDepth. Another matrix mode
    // matches none of the three, and the pop is let through.
    const std::pair<GLenum, int> stacks[] = {
        {GL_MODELVIEW, 0}, {GL_PROJECTION, 1}, {GL_TEXTURE, 2}};
    for (const auto& [stackMode, k] : stacks) {
        if (static_cast<GLenum>(mode) == stackMode) {
            const GLenum depthName = k == 0   ? GL_MODELVIEW_STACK_DEPTH
                                     : k == 1 ? GL_PROJECTION_STACK_DEPTH
                                              : GL_TEXTURE_STACK_DEPTH;
            if (mesaIntegerNow(depthName) <= record.matrixDepth[k]) {
                mesaLeaveByteStoreForNow(); // the matrix under the clear's is not kept
            }
            return;
        }
    }
}

void mesaBeforePopAttrib() {
    // A pop above the clear's depth needs no entry: it brings back values in force since the
    // clear, and the entries logged before it still lead back to the clear's.
    if (mesaRecording() &&
        mesaIntegerNow(GL_ATTRIB_STACK_DEPTH) <= mesaCurrent->record.attribDepth) {
        mesaLeaveByteStoreForNow(); // the attributes pushed before the clear are not kept
    }
}

void mesaBeforeTextureChange() {
    // Before the first textured drawing no logged call depends on a texture's old image, so the
    // change may go ahead. The flag is one for all textures: after it is set, a change of a
    // texture not yet drawn with moves the frame too.
    if (mesaRecording() && mesaCurrent->record.texturesDrawn) {
        mesaLeaveByteStoreForNow(); // the texture as it was drawn with is not kept
    }
}

// Tests for the 8-bit store being bound rather than for a record, because the reason below holds
// whether or not the frame is being recorded.
void mesaBeforeListCall() {
    MesaContext* ctx = mesaCurrent;
    // A list's drawing passes by the binding's choice of stage; inside glBegin and glEnd a
    // list can only give vertices.
    if (ctx != nullptr && !ctx->insideBeginEnd && ctx->frameBuffer != nullptr &&
        ctx->frameBuffer->bytesBound) {
        mesaLeaveByteStoreForNow();
    }
}

// For calls with no condition of their own: in a recorded frame they move it at once, whatever it
// has drawn so far.
void mesaBeforeUnrecordable() {
    if (mesaRecording()) {
        mesaLeaveByteStoreForNow();
    }
}
