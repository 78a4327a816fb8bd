// The OpenGL entry points through which a program changes the library's state, as the binding
// sees them: each call reaches __wrap_X (mesa_state_calls.cpp), which notes that state has
// changed since the last update and calls OSMesa's own. vgadriver/mesa/CMakeLists.txt reads the
// names from this list for the linker's --wrap. Calls that set vertex data (glColor, glNormal,
// glTexCoord, glVertex), query (glGet*, glIsEnabled) or finish (glFlush, glFinish) change no
// state and are not listed; glViewport, glClearColor, glClearIndex and glMaterial* are wrapped
// where they do their other work (mesa_binding.cpp, mesa_clear.cpp, mesa_index_calls.cpp).
// What the binding cannot see: an entry point not listed (the rest of OpenGL's state calls, which
// neither the program nor the toolkit makes) and GLU's own calls from its shared library (the
// program calls gluPerspective right after glMatrixMode and glLoadIdentity, which are seen).
// A state change made only through those reaches the driver at the next one the binding sees.
//
// X(name, parameters, arguments), one line an entry point.
#pragma once

#include <GL/gl.h>

#define MESA_STATE_CALLS(X)                                                                        \
    X(glEnable, (GLenum cap), (cap))                                                               \
    X(glDisable, (GLenum cap), (cap))                                                              \
    X(glShadeModel, (GLenum mode), (mode))                                                         \
    X(glMatrixMode, (GLenum mode), (mode))                                                         \
    X(glLoadIdentity, (void), ())                                                                  \
    X(glLoadMatrixf, (const GLfloat* m), (m))                                                      \
    X(glLoadMatrixd, (const GLdouble* m), (m))                                                     \
    X(glMultMatrixf, (const GLfloat* m), (m))                                                      \
    X(glMultMatrixd, (const GLdouble* m), (m))                                                     \
    X(glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))               \
    X(glRotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z), (angle, x, y, z))           \
    X(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                  \
    X(glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                               \
    X(glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                      \
    X(glScaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                                   \
    X(glPushMatrix, (void), ())                                                                    \
    X(glPopMatrix, (void), ())                                                                     \
    X(glFrustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),         \
      (l, r, b, t, n, f))                                                                          \
    X(glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),           \
      (l, r, b, t, n, f))                                                                          \
    X(glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))                \
    X(glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))      \
    X(glLighti, (GLenum light, GLenum pname, GLint param), (light, pname, param))                  \
    X(glLightiv, (GLenum light, GLenum pname, const GLint* params), (light, pname, params))        \
    X(glLightModelf, (GLenum pname, GLfloat param), (pname, param))                                \
    X(glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                      \
    X(glLightModeli, (GLenum pname, GLint param), (pname, param))                                  \
    X(glLightModeliv, (GLenum pname, const GLint* params), (pname, params))                        \
    X(glColorMaterial, (GLenum face, GLenum mode), (face, mode))                                   \
    X(glFrontFace, (GLenum mode), (mode))                                                          \
    X(glCullFace, (GLenum mode), (mode))                                                           \
    X(glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                     \
    X(glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))       \
    X(glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params),                      \
      (target, pname, params))                                                                     \
    X(glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))         \
    X(glTexParameteriv, (GLenum target, GLenum pname, const GLint* params),                        \
      (target, pname, params))                                                                     \
    X(glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))                 \
    X(glTexGenf, (GLenum coord, GLenum pname, GLfloat param), (coord, pname, param))               \
    X(glTexGend, (GLenum coord, GLenum pname, GLdouble param), (coord, pname, param))              \
    X(glTexGeniv, (GLenum coord, GLenum pname, const GLint* params), (coord, pname, params))       \
    X(glTexGenfv, (GLenum coord, GLenum pname, const GLfloat* params), (coord, pname, params))     \
    X(glTexGendv, (GLenum coord, GLenum pname, const GLdouble* params), (coord, pname, params))    \
    X(glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))             \
    X(glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params))   \
    X(glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))               \
    X(glTexEnviv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params))     \
    X(glTexImage1D,                                                                                \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border,              \
       GLenum format, GLenum type, const GLvoid* pixels),                                          \
      (target, level, internalFormat, width, border, format, type, pixels))                        \
    X(glTexImage2D,                                                                                \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,            \
       GLint border, GLenum format, GLenum type, const GLvoid* pixels),                            \
      (target, level, internalFormat, width, height, border, format, type, pixels))                \
    X(glBindTexture, (GLenum target, GLuint texture), (target, texture))                           \
    X(glFogf, (GLenum pname, GLfloat param), (pname, param))                                       \
    X(glFogfv, (GLenum pname, const GLfloat* params), (pname, params))                             \
    X(glFogi, (GLenum pname, GLint param), (pname, param))                                         \
    X(glFogiv, (GLenum pname, const GLint* params), (pname, params))                               \
    X(glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                           \
    X(glLogicOp, (GLenum opcode), (opcode))                                                        \
    X(glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                       \
    X(glDepthFunc, (GLenum func), (func))                                                          \
    X(glDepthMask, (GLboolean flag), (flag))                                                       \
    X(glDepthRange, (GLclampd near, GLclampd far), (near, far))                                    \
    X(glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),              \
      (red, green, blue, alpha))                                                                   \
    X(glIndexMask, (GLuint mask), (mask))                                                          \
    X(glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                     \
    X(glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                \
    X(glStencilMask, (GLuint mask), (mask))                                                        \
    X(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))         \
    X(glPushAttrib, (GLbitfield mask), (mask))                                                     \
    X(glPopAttrib, (void), ())                                                                     \
    X(glDrawBuffer, (GLenum mode), (mode))                                                         \
    X(glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                           \
    X(glLineWidth, (GLfloat width), (width))                                                       \
    X(glPointSize, (GLfloat size), (size))                                                         \
    X(glClampColor, (GLenum target, GLenum clamp), (target, clamp))                                \
    X(glCallList, (GLuint list), (list))                                                           \
    X(glCallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists))

// The calls the 8-bit store cannot serve exactly: drawing that bypasses the fragment programs and
// every read of the colour buffer. Each first moves a frame drawn in the 8-bit store into the
// float store (mesa_store_kind.h), then calls OSMesa's own.
#define MESA_FLOAT_STORE_CALLS(X)                                                                  \
    X(glDrawPixels,                                                                                \
      (GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels),           \
      (width, height, format, type, pixels))                                                       \
    X(glBitmap,                                                                                    \
      (GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,  \
       const GLubyte* bitmap),                                                                     \
      (width, height, xorig, yorig, xmove, ymove, bitmap))                                         \
    X(glCopyPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum type),                \
      (x, y, width, height, type))                                                                 \
    X(glReadPixels,                                                                                \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,                \
       GLvoid * pixels),                                                                           \
      (x, y, width, height, format, type, pixels))                                                 \
    X(glCopyTexImage1D,                                                                            \
      (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,         \
       GLint border),                                                                              \
      (target, level, internalFormat, x, y, width, border))                                        \
    X(glCopyTexImage2D,                                                                            \
      (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,         \
       GLsizei height, GLint border),                                                              \
      (target, level, internalFormat, x, y, width, height, border))                                \
    X(glCopyTexSubImage1D,                                                                         \
      (GLenum target, GLint level, GLint xoffset, GLint x, GLint y, GLsizei width),                \
      (target, level, xoffset, x, y, width))                                                       \
    X(glCopyTexSubImage2D,                                                                         \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,  \
       GLsizei height),                                                                            \
      (target, level, xoffset, yoffset, x, y, width, height))

// The drawing commands that start without a glBegin: each first puts the fragment stage for
// the state in force in place (mesa_store_kind.h), as glBegin does.
#define MESA_DRAW_CALLS(X)                                                                         \
    X(glRectf, (GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2), (x1, y1, x2, y2))                 \
    X(glRectd, (GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2), (x1, y1, x2, y2))             \
    X(glRecti, (GLint x1, GLint y1, GLint x2, GLint y2), (x1, y1, x2, y2))                         \
    X(glRects, (GLshort x1, GLshort y1, GLshort x2, GLshort y2), (x1, y1, x2, y2))                 \
    X(glRectfv, (const GLfloat* v1, const GLfloat* v2), (v1, v2))                                  \
    X(glRectdv, (const GLdouble* v1, const GLdouble* v2), (v1, v2))                                \
    X(glRectiv, (const GLint* v1, const GLint* v2), (v1, v2))                                      \
    X(glRectsv, (const GLshort* v1, const GLshort* v2), (v1, v2))                                  \
    X(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))               \
    X(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices),            \
      (mode, count, type, indices))                                                                \
    X(glDrawRangeElements,                                                                         \
      (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const GLvoid* indices),  \
      (mode, start, end, count, type, indices))

// Wrapped with work of their own (mesa_state_calls.cpp): glUseProgram keeps the program's own
// program apart from the binding's; glActiveTexture notes a unit other than 0; glAccum the
// accumulation buffer in use; glGetIntegerv, glGetFloatv, glGetDoublev and glGetBooleanv answer
// GL_CURRENT_PROGRAM with the program's own; glRenderMode leaves the 8-bit store before feedback
// or selection, which draw nothing; glNewList leaves it for good, as the binding's own program
// changes would be compiled into the program's list instead of made. Listed here for the
// build's --wrap list; their real entry points are declared below.
#define MESA_OWN_WORK_CALLS(X)                                                                     \
    X(glUseProgram, (GLuint program), (program))                                                   \
    X(glActiveTexture, (GLenum texture), (texture))                                                \
    X(glAccum, (GLenum op, GLfloat value), (op, value))                                            \
    X(glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                              \
    X(glGetFloatv, (GLenum pname, GLfloat * params), (pname, params))                              \
    X(glGetDoublev, (GLenum pname, GLdouble * params), (pname, params))                            \
    X(glGetBooleanv, (GLenum pname, GLboolean * params), (pname, params))                          \
    X(glNewList, (GLuint list, GLenum mode), (list, mode))                                         \
    X(glRenderMode, (GLenum mode), (mode))

// OSMesa's own entry points behind the wrapped ones: the binding calls these where it changes
// state for its own work and restores it before returning.
#define MESA_REAL_DECLARATION(name, parameters, arguments) void __real_##name parameters;
extern "C" {
MESA_STATE_CALLS(MESA_REAL_DECLARATION)
MESA_FLOAT_STORE_CALLS(MESA_REAL_DECLARATION)
MESA_DRAW_CALLS(MESA_REAL_DECLARATION)
void __real_glUseProgram(GLuint program);
void __real_glActiveTexture(GLenum texture);
void __real_glAccum(GLenum op, GLfloat value);
void __real_glGetIntegerv(GLenum pname, GLint* params);
void __real_glGetFloatv(GLenum pname, GLfloat* params);
void __real_glGetDoublev(GLenum pname, GLdouble* params);
void __real_glGetBooleanv(GLenum pname, GLboolean* params);
void __real_glNewList(GLuint list, GLenum mode);
GLint __real_glRenderMode(GLenum mode);
}
#undef MESA_REAL_DECLARATION

// Notes on the current context, if any, that its state has changed since the last update and
// that its fragment stage is to be chosen again.
void mesaNoteStateChange();
// Before drawing outside glBegin: the fragment stage for the state in force.
void mesaBeforeDrawing();
