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
    X(glPointSize, (GLfloat size), (size))

// OSMesa's own entry points behind the wrapped ones: the binding calls these where it changes
// state for its own work and restores it before returning.
#define MESA_REAL_DECLARATION(name, parameters, arguments) void __real_##name parameters;
extern "C" {
MESA_STATE_CALLS(MESA_REAL_DECLARATION)
}
#undef MESA_REAL_DECLARATION

// Notes on the current context, if any, that its state has changed since the last update.
void mesaNoteStateChange();
