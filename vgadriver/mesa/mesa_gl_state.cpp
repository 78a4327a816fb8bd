// The wrapped entry points through which a program changes the library's state, draws pixels
// or reads them back (the binding's README says which are seen and why). Each calls OSMesa's own
// as __real_X, declared above it or, where the binding calls it too, in mesa_gl_real.h.
#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store.h"

#include <GL/glu.h>

#include <type_traits>

namespace {

// A query's answer as the program set things: its own program, not the binding's fragment
// program of an RGB context's 8-bit store nor a colour-index context's vertex program.
template <typename T> void mesaAnswerAsSet(GLenum pname, T* params) {
    // The wrappers call this after the library has already written its answer into params, so
    // returning here leaves that answer as it stands: for every other pname, and for
    // GL_CURRENT_PROGRAM too when there is no current context to take a name from.
    if (pname != GL_CURRENT_PROGRAM || mesaCurrent == nullptr) {
        return;
    }
    // The name that __wrap_glUseProgram recorded last. After glUseProgram(0) the program reads
    // back 0, even if the binding has since put a program of its own in use.
    const GLuint own = mesaCurrent->programsOwnProgram;
    // A GLboolean holds eight bits, so casting a name such as 256 would give 0, that is GL_FALSE.
    // OpenGL turns any nonzero integer into GL_TRUE, hence the comparison. The other types take
    // the number itself.
    if constexpr (std::is_same_v<T, GLboolean>) {
        *params = own != 0 ? GL_TRUE : GL_FALSE;
    } else {
        *params = static_cast<T>(own);
    }
}

// Before drawing or reading pixels, which the 8-bit store does not serve: the library's state
// update that glBitmap, glCopyPixels and glDrawPixels start with, then the float store.
void mesaBeforePixels() {
    // OpenGL refuses pixel calls between glBegin and glEnd, so no state update is made there; the
    // library's own call, which the wrapper makes afterwards, records the error.
    if (mesaCurrent != nullptr && !mesaCurrent->insideBeginEnd) {
        mesaStateUpdate(mesaCurrent);
    }
    // Outside the condition on purpose of order only: it runs after any update above, and also
    // with no context or between glBegin and glEnd, so mesaLeaveByteStore has to cope with both.
    mesaLeaveByteStore();
}

} // namespace

extern "C" {

// State that only the driver's stateChanged hears of.

decltype(glShadeModel) __real_glShadeModel;
// The pattern of this group: the library's call comes first, so that it already holds the new
// value when the change is noted. The note carries no detail and is made unconditionally, even if
// the value is the same as before or the library refused the call.
void __wrap_glShadeModel(GLenum mode) {
    __real_glShadeModel(mode);
    mesaNoteStateChange();
}
decltype(glMatrixMode) __real_glMatrixMode;
// Choosing another matrix stack alters no matrix, yet it is state like the rest and is noted.
void __wrap_glMatrixMode(GLenum mode) {
    __real_glMatrixMode(mode);
    mesaNoteStateChange();
}
decltype(glLoadIdentity) __real_glLoadIdentity;
void __wrap_glLoadIdentity() {
    __real_glLoadIdentity();
    mesaNoteStateChange();
}
decltype(glRotatef) __real_glRotatef;
void __wrap_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    __real_glRotatef(angle, x, y, z);
    mesaNoteStateChange();
}
decltype(glTranslatef) __real_glTranslatef;
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    __real_glTranslatef(x, y, z);
    mesaNoteStateChange();
}
decltype(glScalef) __real_glScalef;
void __wrap_glScalef(GLfloat x, GLfloat y, GLfloat z) {
    __real_glScalef(x, y, z);
    mesaNoteStateChange();
}
decltype(glPushMatrix) __real_glPushMatrix;
void __wrap_glPushMatrix() {
    __real_glPushMatrix();
    mesaNoteStateChange();
}
decltype(glPopMatrix) __real_glPopMatrix;
// Popping a stack with a single matrix on it only records GL_STACK_UNDERFLOW, and the change is
// noted all the same; a note without a real change is accepted throughout.
void __wrap_glPopMatrix() {
    __real_glPopMatrix();
    mesaNoteStateChange();
}
decltype(glColorMaterial) __real_glColorMaterial;
void __wrap_glColorMaterial(GLenum face, GLenum mode) {
    __real_glColorMaterial(face, mode);
    mesaNoteStateChange();
}
decltype(glFrontFace) __real_glFrontFace;
void __wrap_glFrontFace(GLenum mode) {
    __real_glFrontFace(mode);
    mesaNoteStateChange();
}
decltype(glTexGeni) __real_glTexGeni;
// Texture coordinates are generated per vertex, so this counts as plain state, unlike the texture
// parameters and environment below, which decide how a fragment gets its colour.
void __wrap_glTexGeni(GLenum coord, GLenum pname, GLint param) {
    __real_glTexGeni(coord, pname, param);
    mesaNoteStateChange();
}
decltype(glTexGenfv) __real_glTexGenfv;
void __wrap_glTexGenfv(GLenum coord, GLenum pname, const GLfloat* params) {
    __real_glTexGenfv(coord, pname, params);
    mesaNoteStateChange();
}
decltype(gluPerspective) __real_gluPerspective;
// A GLU function rather than a GL one: it multiplies the current matrix by the projection it
// computes, and the single note stands for that change.
void __wrap_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    __real_gluPerspective(fovy, aspect, zNear, zFar);
    mesaNoteStateChange();
}

// State the fragment stage depends on: the stage is put in place again after each.

void __wrap_glEnable(GLenum cap) {
    // The capability is not looked at, so switching something no fragment depends on also marks
    // the stage. The binding's own switching goes through __real_glEnable and __real_glDisable and
    // leaves no note.
    __real_glEnable(cap);
    mesaNoteStageChange();
}
void __wrap_glDisable(GLenum cap) {
    __real_glDisable(cap);
    mesaNoteStageChange();
}
decltype(glLightf) __real_glLightf;
// Lights count as stage state because a colour-index context chooses its vertex program variant
// wherever the fragment stage is put in place, and that variant depends on the kind of each light.
// A GL_SPOT_CUTOFF other than 180 makes a light a spotlight, for example.
void __wrap_glLightf(GLenum light, GLenum pname, GLfloat param) {
    __real_glLightf(light, pname, param);
    mesaNoteStageChange();
}
decltype(glLighti) __real_glLighti;
void __wrap_glLighti(GLenum light, GLenum pname, GLint param) {
    __real_glLighti(light, pname, param);
    mesaNoteStageChange();
}
decltype(glLightfv) __real_glLightfv;
// A GL_POSITION with a nonzero w makes the light positional, which asks for another variant: for
// light 2 the three key bits start at 5 + 3 * 2 = 11, so MESA_KEY_POSITIONAL adds 2 << 11 = 4096.
void __wrap_glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    __real_glLightfv(light, pname, params);
    mesaNoteStageChange();
}
decltype(glLightiv) __real_glLightiv;
void __wrap_glLightiv(GLenum light, GLenum pname, const GLint* params) {
    __real_glLightiv(light, pname, params);
    mesaNoteStageChange();
}
decltype(glLightModelf) __real_glLightModelf;
void __wrap_glLightModelf(GLenum pname, GLfloat param) {
    __real_glLightModelf(pname, param);
    mesaNoteStageChange();
}
decltype(glLightModeli) __real_glLightModeli;
// GL_LIGHT_MODEL_LOCAL_VIEWER and GL_LIGHT_MODEL_TWO_SIDE each have a bit in the variant's key, so
// the light model can change the vertex program as well.
void __wrap_glLightModeli(GLenum pname, GLint param) {
    __real_glLightModeli(pname, param);
    mesaNoteStageChange();
}
decltype(glLightModelfv) __real_glLightModelfv;
void __wrap_glLightModelfv(GLenum pname, const GLfloat* params) {
    __real_glLightModelfv(pname, params);
    mesaNoteStageChange();
}
decltype(glLightModeliv) __real_glLightModeliv;
void __wrap_glLightModeliv(GLenum pname, const GLint* params) {
    __real_glLightModeliv(pname, params);
    mesaNoteStageChange();
}
decltype(glTexParameterf) __real_glTexParameterf;
void __wrap_glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    __real_glTexParameterf(target, pname, param);
    mesaNoteStageChange();
}
decltype(glTexParameteri) __real_glTexParameteri;
void __wrap_glTexParameteri(GLenum target, GLenum pname, GLint param) {
    __real_glTexParameteri(target, pname, param);
    mesaNoteStageChange();
}
decltype(glTexParameterfv) __real_glTexParameterfv;
void __wrap_glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
    __real_glTexParameterfv(target, pname, params);
    mesaNoteStageChange();
}
decltype(glTexParameteriv) __real_glTexParameteriv;
void __wrap_glTexParameteriv(GLenum target, GLenum pname, const GLint* params) {
    __real_glTexParameteriv(target, pname, params);
    mesaNoteStageChange();
}
decltype(glTexEnvf) __real_glTexEnvf;
void __wrap_glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
    __real_glTexEnvf(target, pname, param);
    mesaNoteStageChange();
}
decltype(glTexEnvi) __real_glTexEnvi;
void __wrap_glTexEnvi(GLenum target, GLenum pname, GLint param) {
    __real_glTexEnvi(target, pname, param);
    mesaNoteStageChange();
}
decltype(glTexEnvfv) __real_glTexEnvfv;
void __wrap_glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params) {
    __real_glTexEnvfv(target, pname, params);
    mesaNoteStageChange();
}
decltype(glTexEnviv) __real_glTexEnviv;
void __wrap_glTexEnviv(GLenum target, GLenum pname, const GLint* params) {
    __real_glTexEnviv(target, pname, params);
    mesaNoteStageChange();
}
decltype(glTexImage1D) __real_glTexImage1D;
void __wrap_glTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                         GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    __real_glTexImage1D(target, level, internalFormat, width, border, format, type, pixels);
    mesaNoteStageChange();
}
decltype(glTexImage2D) __real_glTexImage2D;
// An image can change more than texels: OpenGL treats a texture whose levels are incomplete for
// its filter as if texturing were off, so one upload can switch texturing on or off for the stage.
void __wrap_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                         GLsizei height, GLint border, GLenum format, GLenum type,
                         const GLvoid* pixels) {
    __real_glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    mesaNoteStageChange();
}
decltype(glBindTexture) __real_glBindTexture;
void __wrap_glBindTexture(GLenum target, GLuint texture) {
    __real_glBindTexture(target, texture);
    mesaNoteStageChange();
}
decltype(glDeleteTextures) __real_glDeleteTextures;
// Deleting a bound texture puts texture 0 back in its place, so the binding can change here
// without any glBindTexture.
void __wrap_glDeleteTextures(GLsizei n, const GLuint* textures) {
    __real_glDeleteTextures(n, textures);
    mesaNoteStageChange();
}
decltype(glFogf) __real_glFogf;
void __wrap_glFogf(GLenum pname, GLfloat param) {
    __real_glFogf(pname, param);
    mesaNoteStageChange();
}
decltype(glFogi) __real_glFogi;
void __wrap_glFogi(GLenum pname, GLint param) {
    __real_glFogi(pname, param);
    mesaNoteStageChange();
}
decltype(glFogfv) __real_glFogfv;
void __wrap_glFogfv(GLenum pname, const GLfloat* params) {
    __real_glFogfv(pname, params);
    mesaNoteStageChange();
}
decltype(glFogiv) __real_glFogiv;
void __wrap_glFogiv(GLenum pname, const GLint* params) {
    __real_glFogiv(pname, params);
    mesaNoteStageChange();
}
void __wrap_glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    __real_glColorMask(red, green, blue, alpha);
    mesaNoteStageChange();
}
// One pop may restore enables, lights, texture bindings and the colour mask inside the library,
// without passing through their wrappers; this one note stands for all of them.
void __wrap_glPopAttrib() {
    __real_glPopAttrib();
    mesaNoteStageChange();
}
decltype(glCallList) __real_glCallList;
// The list's commands run inside the library and not through these wrappers, so any state they set
// is covered by the single note after the call.
void __wrap_glCallList(GLuint list) {
    __real_glCallList(list);
    mesaNoteStageChange();
}
decltype(glCallLists) __real_glCallLists;
void __wrap_glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    __real_glCallLists(n, type, lists);
    mesaNoteStageChange();
}
decltype(glRenderMode) __real_glRenderMode;
GLint __wrap_glRenderMode(GLenum mode) {
    // GL_FEEDBACK and GL_SELECT produce no fragments, so the picture has to be moved while drawing
    // still reaches the store. An unknown mode causes the move too, before the library refuses it.
    if (mode != GL_RENDER) {
        mesaLeaveByteStore(); // before: the move draws its images in GL_RENDER mode
    }
    // Kept until after the note, because the program needs it: on leaving selection or feedback it
    // is the count of hits or values, or negative on overflow.
    const GLint result = __real_glRenderMode(mode);
    mesaNoteStageChange();
    return result;
}
void __wrap_glUseProgram(GLuint program) {
    __real_glUseProgram(program);
    if (mesaCurrent != nullptr) {
        // Recorded so that queries can answer with it and the program's choice outlives the
        // binding's own switches, which use __real_glUseProgram and do not come through here.
        mesaCurrent->programsOwnProgram = program;
        // The call above replaced whatever program was in use, the binding's fragment program
        // included, so that one no longer counts as in place. Both fields are set before the note,
        // which therefore finds them up to date.
        mesaCurrent->fragmentInUse = 0;
    }
    mesaNoteStageChange();
}
decltype(glActiveTexture) __real_glActiveTexture;
void __wrap_glActiveTexture(GLenum texture) {
    // Going back to GL_TEXTURE0 does not clear the flag: after GL_TEXTURE1 and then GL_TEXTURE0 it
    // is still true, since unit 1 may keep state set in between.
    if (mesaCurrent != nullptr && texture != GL_TEXTURE0) {
        mesaCurrent->otherTextureUnits = true; // the other units' state is not reproduced
        mesaLeaveByteStore(); // before the call: the move draws its picture through unit 0
    }
    __real_glActiveTexture(texture);
    mesaNoteStageChange();
}

// Accumulation and display lists: the float store for good, before the call (a list's drawing
// would pass by the binding's stage).
decltype(glAccum) __real_glAccum;
// Accumulation works on whole buffers of pixels and changes no state, so no note follows.
void __wrap_glAccum(GLenum op, GLfloat value) {
    mesaLeaveByteStore();
    __real_glAccum(op, value);
}
decltype(glNewList) __real_glNewList;
// The order matters here as well: after glNewList the library records drawing commands, and with
// GL_COMPILE does not execute them, so a later move would end up in the program's list.
void __wrap_glNewList(GLuint list, GLenum mode) {
    mesaLeaveByteStore();
    __real_glNewList(list, mode);
}

// Drawing that passes by the fragment stage and every read of the colour buffer.

void __wrap_glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type,
                         const GLvoid* pixels) {
    mesaBeforePixels();
    __real_glDrawPixels(width, height, format, type, pixels);
}
decltype(glBitmap) __real_glBitmap;
// A null bitmap of size 0 is a common way just to move the raster position; it is not singled out
// and leaves the 8-bit store like any other.
void __wrap_glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                     GLfloat ymove, const GLubyte* bitmap) {
    mesaBeforePixels();
    __real_glBitmap(width, height, xorig, yorig, xmove, ymove, bitmap);
}
decltype(glCopyPixels) __real_glCopyPixels;
// This both reads and writes the frame buffer. The type is not examined, so copying depth or
// stencil goes the same way as copying colour.
void __wrap_glCopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {
    mesaBeforePixels();
    __real_glCopyPixels(x, y, width, height, type);
}
void __wrap_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                         GLenum type, GLvoid* pixels) {
    mesaBeforePixels();
    __real_glReadPixels(x, y, width, height, format, type, pixels);
}
decltype(glCopyTexImage1D) __real_glCopyTexImage1D;
// The source is the frame buffer, so this counts as a read although the result goes to a texture;
// the float store must be in place before the library copies. The three wrappers below follow the
// same rule.
void __wrap_glCopyTexImage1D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                             GLsizei width, GLint border) {
    mesaBeforePixels();
    __real_glCopyTexImage1D(target, level, internalFormat, x, y, width, border);
}
decltype(glCopyTexImage2D) __real_glCopyTexImage2D;
void __wrap_glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                             GLsizei width, GLsizei height, GLint border) {
    mesaBeforePixels();
    __real_glCopyTexImage2D(target, level, internalFormat, x, y, width, height, border);
}
decltype(glCopyTexSubImage1D) __real_glCopyTexSubImage1D;
void __wrap_glCopyTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLint x, GLint y,
                                GLsizei width) {
    mesaBeforePixels();
    __real_glCopyTexSubImage1D(target, level, xoffset, x, y, width);
}
decltype(glCopyTexSubImage2D) __real_glCopyTexSubImage2D;
void __wrap_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                GLint y, GLsizei width, GLsizei height) {
    mesaBeforePixels();
    __real_glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

// Queries of the current program.

void __wrap_glGetIntegerv(GLenum pname, GLint* params) {
    // The library answers first, so errors and all other values are its own. The binding's
    // helpers, such as mesaInteger, call __real_glGetIntegerv and so see the program really in
    // use.
    __real_glGetIntegerv(pname, params);
    mesaAnswerAsSet(pname, params);
}
void __wrap_glGetFloatv(GLenum pname, GLfloat* params) {
    __real_glGetFloatv(pname, params);
    mesaAnswerAsSet(pname, params);
}
decltype(glGetDoublev) __real_glGetDoublev;
void __wrap_glGetDoublev(GLenum pname, GLdouble* params) {
    __real_glGetDoublev(pname, params);
    mesaAnswerAsSet(pname, params);
}
// Answers of several values, such as the four of GL_COLOR_WRITEMASK, stay untouched; only the
// single value of GL_CURRENT_PROGRAM is overwritten.
void __wrap_glGetBooleanv(GLenum pname, GLboolean* params) {
    __real_glGetBooleanv(pname, params);
    mesaAnswerAsSet(pname, params);
}

} // extern "C"
