// The OpenGL entry points through which a program changes the library's state, as the binding
// sees them: each call reaches __wrap_X (mesa_state_calls.cpp), which notes that state has
// changed since the last update, logs the call in a frame drawn in the 8-bit store
// (mesa_call_log.h) and calls OSMesa's own. vgadriver/mesa/CMakeLists.txt reads the names of
// every list here for the linker's --wrap. The vertex data calls (glVertex, glNormal, glColor,
// glTexCoord, glEdgeFlag) and GLU's matrix calls change no state the driver sees and are listed
// apart, only to be logged; queries (glGet*, glIsEnabled) and finishes (glFlush, glFinish) are
// not listed; glViewport, glClearColor, glClearIndex, glIndex* and glMaterial* are wrapped where
// they do their other work (mesa_binding.cpp, mesa_clear.cpp, mesa_index_calls.cpp).
// What the binding cannot see: an entry point not listed (the rest of OpenGL's state calls, which
// neither the program nor the toolkit makes) and GLU's own calls from its shared library (GLU's
// matrix calls are seen by their own names). A state change made only through those reaches the
// driver at the next one the binding sees, and a frame drawn again from its record misses it.
//
// X(name, parameters, arguments, prior), one line an entry point. prior runs before OSMesa's
// own in a recorded frame (mesa_frame_record.h): it logs the value the call replaces, or moves
// the frame to the float store first where the record could not undo the call; matrix calls
// log nothing (the matrices are kept whole at the clear).
#pragma once

#include <GL/gl.h>

// The wrapped calls are kept as data: a list applies the macro it is given to one entry per call,
// so wrappers and declarations come from the same text. Parameters and arguments travel in
// parentheses, which keep their commas inside one macro argument and let them be pasted straight
// after a function's name. The prior column stays plain text until a wrapper uses it, so it may
// name its entry's parameters, as mesaLogEnable(cap) does, or MESA_NO_PRIOR, which is defined
// further down. A state call then runs prior, change note, log and real call, in that order.
#define MESA_STATE_CALLS(X)                                                                        \
    X(glEnable, (GLenum cap), (cap), mesaLogEnable(cap))                                           \
    X(glDisable, (GLenum cap), (cap), mesaLogEnable(cap))                                          \
    X(glShadeModel, (GLenum mode), (mode), mesaLogState(GL_SHADE_MODEL))                           \
    X(glMatrixMode, (GLenum mode), (mode), MESA_NO_PRIOR)                                          \
    X(glLoadIdentity, (void), (), MESA_NO_PRIOR)                                                   \
    X(glLoadMatrixf, (const GLfloat* m), (m), MESA_NO_PRIOR)                                       \
    X(glLoadMatrixd, (const GLdouble* m), (m), MESA_NO_PRIOR)                                      \
    X(glMultMatrixf, (const GLfloat* m), (m), MESA_NO_PRIOR)                                       \
    X(glMultMatrixd, (const GLdouble* m), (m), MESA_NO_PRIOR)                                      \
    X(glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z),               \
      MESA_NO_PRIOR)                                                                               \
    X(glRotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z), (angle, x, y, z),           \
      MESA_NO_PRIOR)                                                                               \
    X(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), MESA_NO_PRIOR)                   \
    X(glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), MESA_NO_PRIOR)                \
    X(glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), MESA_NO_PRIOR)                       \
    X(glScaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), MESA_NO_PRIOR)                    \
    X(glPushMatrix, (void), (), MESA_NO_PRIOR)                                                     \
    X(glPopMatrix, (void), (), mesaBeforePopMatrix())                                              \
    X(glFrustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),         \
      (l, r, b, t, n, f), MESA_NO_PRIOR)                                                           \
    X(glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),           \
      (l, r, b, t, n, f), MESA_NO_PRIOR)                                                           \
    X(glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param),                \
      mesaLogLight(light, pname))                                                                  \
    X(glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params),      \
      mesaLogLight(light, pname))                                                                  \
    X(glLighti, (GLenum light, GLenum pname, GLint param), (light, pname, param),                  \
      mesaLogLight(light, pname))                                                                  \
    X(glLightiv, (GLenum light, GLenum pname, const GLint* params), (light, pname, params),        \
      mesaLogLight(light, pname))                                                                  \
    X(glLightModelf, (GLenum pname, GLfloat param), (pname, param), mesaLogState(pname))           \
    X(glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params), mesaLogState(pname)) \
    X(glLightModeli, (GLenum pname, GLint param), (pname, param), mesaLogState(pname))             \
    X(glLightModeliv, (GLenum pname, const GLint* params), (pname, params), mesaLogState(pname))   \
    X(glColorMaterial, (GLenum face, GLenum mode), (face, mode),                                   \
      mesaLogState(GL_COLOR_MATERIAL_FACE))                                                        \
    X(glFrontFace, (GLenum mode), (mode), mesaLogState(GL_FRONT_FACE))                             \
    X(glCullFace, (GLenum mode), (mode), mesaLogState(GL_CULL_FACE_MODE))                          \
    X(glPolygonMode, (GLenum face, GLenum mode), (face, mode), mesaLogState(GL_POLYGON_MODE))      \
    X(glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param),       \
      mesaBeforeTextureChange())                                                                   \
    X(glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params),                      \
      (target, pname, params), mesaBeforeTextureChange())                                          \
    X(glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param),         \
      mesaBeforeTextureChange())                                                                   \
    X(glTexParameteriv, (GLenum target, GLenum pname, const GLint* params),                        \
      (target, pname, params), mesaBeforeTextureChange())                                          \
    X(glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param),                 \
      mesaLogTexGen(coord, pname))                                                                 \
    X(glTexGenf, (GLenum coord, GLenum pname, GLfloat param), (coord, pname, param),               \
      mesaLogTexGen(coord, pname))                                                                 \
    X(glTexGend, (GLenum coord, GLenum pname, GLdouble param), (coord, pname, param),              \
      mesaLogTexGen(coord, pname))                                                                 \
    X(glTexGeniv, (GLenum coord, GLenum pname, const GLint* params), (coord, pname, params),       \
      mesaLogTexGen(coord, pname))                                                                 \
    X(glTexGenfv, (GLenum coord, GLenum pname, const GLfloat* params), (coord, pname, params),     \
      mesaLogTexGen(coord, pname))                                                                 \
    X(glTexGendv, (GLenum coord, GLenum pname, const GLdouble* params), (coord, pname, params),    \
      mesaLogTexGen(coord, pname))                                                                 \
    X(glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param),             \
      mesaLogTexEnv(target, pname))                                                                \
    X(glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params),   \
      mesaLogTexEnv(target, pname))                                                                \
    X(glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param),               \
      mesaLogTexEnv(target, pname))                                                                \
    X(glTexEnviv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params),     \
      mesaLogTexEnv(target, pname))                                                                \
    X(glTexImage1D,                                                                                \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border,              \
       GLenum format, GLenum type, const GLvoid* pixels),                                          \
      (target, level, internalFormat, width, border, format, type, pixels),                        \
      mesaBeforeTextureChange())                                                                   \
    X(glTexImage2D,                                                                                \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,            \
       GLint border, GLenum format, GLenum type, const GLvoid* pixels),                            \
      (target, level, internalFormat, width, height, border, format, type, pixels),                \
      mesaBeforeTextureChange())                                                                   \
    X(glBindTexture, (GLenum target, GLuint texture), (target, texture), mesaLogBinding(target))   \
    X(glFogf, (GLenum pname, GLfloat param), (pname, param), mesaLogState(pname))                  \
    X(glFogfv, (GLenum pname, const GLfloat* params), (pname, params), mesaLogState(pname))        \
    X(glFogi, (GLenum pname, GLint param), (pname, param), mesaLogState(pname))                    \
    X(glFogiv, (GLenum pname, const GLint* params), (pname, params), mesaLogState(pname))          \
    X(glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor),                           \
      mesaLogState(GL_BLEND_SRC_RGB))                                                              \
    X(glLogicOp, (GLenum opcode), (opcode), mesaLogState(GL_LOGIC_OP_MODE))                        \
    X(glAlphaFunc, (GLenum func, GLclampf ref), (func, ref), mesaLogState(GL_ALPHA_TEST_FUNC))     \
    X(glDepthFunc, (GLenum func), (func), mesaLogState(GL_DEPTH_FUNC))                             \
    X(glDepthMask, (GLboolean flag), (flag), mesaLogState(GL_DEPTH_WRITEMASK))                     \
    X(glDepthRange, (GLclampd near, GLclampd far), (near, far), mesaLogState(GL_DEPTH_RANGE))      \
    X(glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),              \
      (red, green, blue, alpha), mesaLogState(GL_COLOR_WRITEMASK))                                 \
    X(glIndexMask, (GLuint mask), (mask), mesaLogState(GL_INDEX_WRITEMASK))                        \
    X(glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask),                     \
      mesaLogState(GL_STENCIL_FUNC))                                                               \
    X(glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass),                \
      mesaLogState(GL_STENCIL_FAIL))                                                               \
    X(glStencilMask, (GLuint mask), (mask), mesaLogState(GL_STENCIL_WRITEMASK))                    \
    X(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height),         \
      mesaLogState(GL_SCISSOR_BOX))                                                                \
    X(glPushAttrib, (GLbitfield mask), (mask), MESA_NO_PRIOR)                                      \
    X(glPopAttrib, (void), (), mesaBeforePopAttrib())                                              \
    X(glDrawBuffer, (GLenum mode), (mode), mesaLogState(GL_DRAW_BUFFER))                           \
    X(glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units),                           \
      mesaLogState(GL_POLYGON_OFFSET_FACTOR))                                                      \
    X(glLineWidth, (GLfloat width), (width), mesaLogState(GL_LINE_WIDTH))                          \
    X(glPointSize, (GLfloat size), (size), mesaLogState(GL_POINT_SIZE))                            \
    X(glClampColor, (GLenum target, GLenum clamp), (target, clamp), mesaLogState(target))          \
    X(glCallList, (GLuint list), (list), mesaBeforeListCall())                                     \
    X(glCallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists),                \
      mesaBeforeListsCall(n, type, lists))                                                         \
    X(glClearDepth, (GLclampd depth), (depth), mesaLogState(GL_DEPTH_CLEAR_VALUE))                 \
    X(glClearStencil, (GLint s), (s), mesaLogState(GL_STENCIL_CLEAR_VALUE))                        \
    X(glHint, (GLenum target, GLenum mode), (target, mode), mesaLogState(target))                  \
    X(glLineStipple, (GLint factor, GLushort pattern), (factor, pattern),                          \
      mesaLogState(GL_LINE_STIPPLE_PATTERN))                                                       \
    X(glPixelTransferf, (GLenum pname, GLfloat param), (pname, param), mesaLogState(pname))        \
    X(glPixelTransferi, (GLenum pname, GLint param), (pname, param), mesaLogState(pname))          \
    X(glClipPlane, (GLenum plane, const GLdouble* equation), (plane, equation),                    \
      mesaLogClipPlane(plane))                                                                     \
    X(glTexSubImage1D,                                                                             \
      (GLenum target, GLint level, GLint xoffset, GLsizei width, GLenum format, GLenum type,       \
       const GLvoid* pixels),                                                                      \
      (target, level, xoffset, width, format, type, pixels), mesaBeforeTextureChange())            \
    X(glTexSubImage2D,                                                                             \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,    \
       GLenum format, GLenum type, const GLvoid* pixels),                                          \
      (target, level, xoffset, yoffset, width, height, format, type, pixels),                      \
      mesaBeforeTextureChange())                                                                   \
    X(glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures),                        \
      mesaBeforeTextureChange())                                                                   \
    X(glPolygonStipple, (const GLubyte* mask), (mask), mesaBeforeUnrecordable())                   \
    X(glMap1f,                                                                                     \
      (GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order, const GLfloat* points),   \
      (target, u1, u2, stride, order, points), mesaBeforeUnrecordable())                           \
    X(glMap1d,                                                                                     \
      (GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,                         \
       const GLdouble* points),                                                                    \
      (target, u1, u2, stride, order, points), mesaBeforeUnrecordable())                           \
    X(glMap2f,                                                                                     \
      (GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1, GLfloat v2, \
       GLint vstride, GLint vorder, const GLfloat* points),                                        \
      (target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points),                          \
      mesaBeforeUnrecordable())                                                                    \
    X(glMap2d,                                                                                     \
      (GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder, GLdouble v1,          \
       GLdouble v2, GLint vstride, GLint vorder, const GLdouble* points),                          \
      (target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points),                          \
      mesaBeforeUnrecordable())                                                                    \
    X(glDeleteLists, (GLuint list, GLsizei range), (list, range), mesaBeforeUnrecordable())

// The vertex data calls, wrapped to be kept in a recorded frame's log (mesa_frame_record.h):
// each reaches __wrap_X (mesa_state_calls.cpp), which logs it and calls OSMesa's own.
#define MESA_VERTEX_CALLS(X)                                                                       \
    X(glVertex2d, (GLdouble x, GLdouble y), (x, y))                                                \
    X(glVertex2dv, (const GLdouble* v), (v))                                                       \
    X(glVertex2f, (GLfloat x, GLfloat y), (x, y))                                                  \
    X(glVertex2fv, (const GLfloat* v), (v))                                                        \
    X(glVertex2i, (GLint x, GLint y), (x, y))                                                      \
    X(glVertex2iv, (const GLint* v), (v))                                                          \
    X(glVertex2s, (GLshort x, GLshort y), (x, y))                                                  \
    X(glVertex2sv, (const GLshort* v), (v))                                                        \
    X(glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))                                 \
    X(glVertex3dv, (const GLdouble* v), (v))                                                       \
    X(glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                    \
    X(glVertex3fv, (const GLfloat* v), (v))                                                        \
    X(glVertex3i, (GLint x, GLint y, GLint z), (x, y, z))                                          \
    X(glVertex3iv, (const GLint* v), (v))                                                          \
    X(glVertex3s, (GLshort x, GLshort y, GLshort z), (x, y, z))                                    \
    X(glVertex3sv, (const GLshort* v), (v))                                                        \
    X(glVertex4d, (GLdouble x, GLdouble y, GLdouble z, GLdouble w), (x, y, z, w))                  \
    X(glVertex4dv, (const GLdouble* v), (v))                                                       \
    X(glVertex4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w), (x, y, z, w))                      \
    X(glVertex4fv, (const GLfloat* v), (v))                                                        \
    X(glVertex4i, (GLint x, GLint y, GLint z, GLint w), (x, y, z, w))                              \
    X(glVertex4iv, (const GLint* v), (v))                                                          \
    X(glVertex4s, (GLshort x, GLshort y, GLshort z, GLshort w), (x, y, z, w))                      \
    X(glVertex4sv, (const GLshort* v), (v))                                                        \
    X(glNormal3b, (GLbyte nx, GLbyte ny, GLbyte nz), (nx, ny, nz))                                 \
    X(glNormal3bv, (const GLbyte* v), (v))                                                         \
    X(glNormal3d, (GLdouble nx, GLdouble ny, GLdouble nz), (nx, ny, nz))                           \
    X(glNormal3dv, (const GLdouble* v), (v))                                                       \
    X(glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz))                              \
    X(glNormal3fv, (const GLfloat* v), (v))                                                        \
    X(glNormal3i, (GLint nx, GLint ny, GLint nz), (nx, ny, nz))                                    \
    X(glNormal3iv, (const GLint* v), (v))                                                          \
    X(glNormal3s, (GLshort nx, GLshort ny, GLshort nz), (nx, ny, nz))                              \
    X(glNormal3sv, (const GLshort* v), (v))                                                        \
    X(glColor3b, (GLbyte r, GLbyte g, GLbyte b), (r, g, b))                                        \
    X(glColor3bv, (const GLbyte* v), (v))                                                          \
    X(glColor3d, (GLdouble r, GLdouble g, GLdouble b), (r, g, b))                                  \
    X(glColor3dv, (const GLdouble* v), (v))                                                        \
    X(glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))                                     \
    X(glColor3fv, (const GLfloat* v), (v))                                                         \
    X(glColor3i, (GLint r, GLint g, GLint b), (r, g, b))                                           \
    X(glColor3iv, (const GLint* v), (v))                                                           \
    X(glColor3s, (GLshort r, GLshort g, GLshort b), (r, g, b))                                     \
    X(glColor3sv, (const GLshort* v), (v))                                                         \
    X(glColor3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))                                    \
    X(glColor3ubv, (const GLubyte* v), (v))                                                        \
    X(glColor3ui, (GLuint r, GLuint g, GLuint b), (r, g, b))                                       \
    X(glColor3uiv, (const GLuint* v), (v))                                                         \
    X(glColor3us, (GLushort r, GLushort g, GLushort b), (r, g, b))                                 \
    X(glColor3usv, (const GLushort* v), (v))                                                       \
    X(glColor4b, (GLbyte r, GLbyte g, GLbyte b, GLbyte a), (r, g, b, a))                           \
    X(glColor4bv, (const GLbyte* v), (v))                                                          \
    X(glColor4d, (GLdouble r, GLdouble g, GLdouble b, GLdouble a), (r, g, b, a))                   \
    X(glColor4dv, (const GLdouble* v), (v))                                                        \
    X(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                       \
    X(glColor4fv, (const GLfloat* v), (v))                                                         \
    X(glColor4i, (GLint r, GLint g, GLint b, GLint a), (r, g, b, a))                               \
    X(glColor4iv, (const GLint* v), (v))                                                           \
    X(glColor4s, (GLshort r, GLshort g, GLshort b, GLshort a), (r, g, b, a))                       \
    X(glColor4sv, (const GLshort* v), (v))                                                         \
    X(glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                      \
    X(glColor4ubv, (const GLubyte* v), (v))                                                        \
    X(glColor4ui, (GLuint r, GLuint g, GLuint b, GLuint a), (r, g, b, a))                          \
    X(glColor4uiv, (const GLuint* v), (v))                                                         \
    X(glColor4us, (GLushort r, GLushort g, GLushort b, GLushort a), (r, g, b, a))                  \
    X(glColor4usv, (const GLushort* v), (v))                                                       \
    X(glTexCoord1d, (GLdouble s), (s))                                                             \
    X(glTexCoord1dv, (const GLdouble* v), (v))                                                     \
    X(glTexCoord1f, (GLfloat s), (s))                                                              \
    X(glTexCoord1fv, (const GLfloat* v), (v))                                                      \
    X(glTexCoord1i, (GLint s), (s))                                                                \
    X(glTexCoord1iv, (const GLint* v), (v))                                                        \
    X(glTexCoord1s, (GLshort s), (s))                                                              \
    X(glTexCoord1sv, (const GLshort* v), (v))                                                      \
    X(glTexCoord2d, (GLdouble s, GLdouble t), (s, t))                                              \
    X(glTexCoord2dv, (const GLdouble* v), (v))                                                     \
    X(glTexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                \
    X(glTexCoord2fv, (const GLfloat* v), (v))                                                      \
    X(glTexCoord2i, (GLint s, GLint t), (s, t))                                                    \
    X(glTexCoord2iv, (const GLint* v), (v))                                                        \
    X(glTexCoord2s, (GLshort s, GLshort t), (s, t))                                                \
    X(glTexCoord2sv, (const GLshort* v), (v))                                                      \
    X(glTexCoord3d, (GLdouble s, GLdouble t, GLdouble r), (s, t, r))                               \
    X(glTexCoord3dv, (const GLdouble* v), (v))                                                     \
    X(glTexCoord3f, (GLfloat s, GLfloat t, GLfloat r), (s, t, r))                                  \
    X(glTexCoord3fv, (const GLfloat* v), (v))                                                      \
    X(glTexCoord3i, (GLint s, GLint t, GLint r), (s, t, r))                                        \
    X(glTexCoord3iv, (const GLint* v), (v))                                                        \
    X(glTexCoord3s, (GLshort s, GLshort t, GLshort r), (s, t, r))                                  \
    X(glTexCoord3sv, (const GLshort* v), (v))                                                      \
    X(glTexCoord4d, (GLdouble s, GLdouble t, GLdouble r, GLdouble q), (s, t, r, q))                \
    X(glTexCoord4dv, (const GLdouble* v), (v))                                                     \
    X(glTexCoord4f, (GLfloat s, GLfloat t, GLfloat r, GLfloat q), (s, t, r, q))                    \
    X(glTexCoord4fv, (const GLfloat* v), (v))                                                      \
    X(glTexCoord4i, (GLint s, GLint t, GLint r, GLint q), (s, t, r, q))                            \
    X(glTexCoord4iv, (const GLint* v), (v))                                                        \
    X(glTexCoord4s, (GLshort s, GLshort t, GLshort r, GLshort q), (s, t, r, q))                    \
    X(glTexCoord4sv, (const GLshort* v), (v))                                                      \
    X(glEdgeFlag, (GLboolean flag), (flag))                                                        \
    X(glEdgeFlagv, (const GLboolean* flag), (flag))

// Vertex calls the log does not keep, wrapped to mark the frame's record incomplete
// (mesa_frame_record.h): a frame that must then leave the 8-bit store says so on standard error.
#define MESA_UNLOGGED_VERTEX_CALLS(X)                                                              \
    X(glArrayElement, (GLint i), (i))                                                              \
    X(glEvalCoord1f, (GLfloat u), (u))                                                             \
    X(glEvalCoord1d, (GLdouble u), (u))                                                            \
    X(glEvalCoord2f, (GLfloat u, GLfloat v), (u, v))                                               \
    X(glEvalCoord2d, (GLdouble u, GLdouble v), (u, v))                                             \
    X(glEvalCoord1fv, (const GLfloat* u), (u))                                                     \
    X(glEvalCoord2fv, (const GLfloat* u), (u))                                                     \
    X(glEvalPoint1, (GLint i), (i))                                                                \
    X(glEvalPoint2, (GLint i, GLint j), (i, j))                                                    \
    X(glSecondaryColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))                            \
    X(glSecondaryColor3fv, (const GLfloat* v), (v))                                                \
    X(glFogCoordf, (GLfloat coord), (coord))                                                       \
    X(glFogCoordfv, (const GLfloat* coord), (coord))                                               \
    X(glMultiTexCoord2f, (GLenum target, GLfloat s, GLfloat t), (target, s, t))                    \
    X(glMultiTexCoord2fv, (GLenum target, const GLfloat* v), (target, v))                          \
    X(glMultiTexCoord4f, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q),              \
      (target, s, t, r, q))                                                                        \
    X(glMultiTexCoord4fv, (GLenum target, const GLfloat* v), (target, v))

// The GLU calls that set the matrices: GLU's own OpenGL calls come from its shared library and
// pass by the binding, so a recorded frame logs these instead.
#define MESA_GLU_CALLS(X)                                                                          \
    X(gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar),             \
      (fovy, aspect, zNear, zFar))                                                                 \
    X(gluOrtho2D, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top),                  \
      (left, right, bottom, top))                                                                  \
    X(gluLookAt,                                                                                   \
      (GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,            \
       GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ),                                \
      (eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ))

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
      (mode, start, end, count, type, indices))                                                    \
    X(glMultiDrawArrays, (GLenum mode, const GLint* first, const GLsizei* count, GLsizei n),       \
      (mode, first, count, n))                                                                     \
    X(glMultiDrawElements,                                                                         \
      (GLenum mode, const GLsizei* count, GLenum type, const GLvoid* const* indices, GLsizei n),   \
      (mode, count, type, indices, n))                                                             \
    X(glEvalMesh1, (GLenum mode, GLint i1, GLint i2), (mode, i1, i2))                              \
    X(glEvalMesh2, (GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2), (mode, i1, i2, j1, j2))

// Wrapped with work of their own (mesa_state_calls.cpp): glUseProgram keeps the program's own
// program apart from the binding's; glActiveTexture notes a unit other than 0; glAccum the
// accumulation buffer in use; glRenderMode leaves the 8-bit store before feedback or selection,
// which draw nothing; glNewList leaves it for good (a list's drawing passes by the binding's
// choice of stage). The queries answer as the program set things: GL_CURRENT_PROGRAM with the
// program's own, glGetError with the program's error across a replay (mesa_frame_record.h).
// Listed here for the build's --wrap list; their real entry points are declared below.
#define MESA_OWN_WORK_CALLS(X)                                                                     \
    X(glUseProgram, (GLuint program), (program))                                                   \
    X(glActiveTexture, (GLenum texture), (texture))                                                \
    X(glAccum, (GLenum op, GLfloat value), (op, value))                                            \
    X(glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                              \
    X(glGetFloatv, (GLenum pname, GLfloat * params), (pname, params))                              \
    X(glGetDoublev, (GLenum pname, GLdouble * params), (pname, params))                            \
    X(glGetBooleanv, (GLenum pname, GLboolean * params), (pname, params))                          \
    X(glGetError, (void), ())                                                                      \
    X(glNewList, (GLuint list, GLenum mode), (list, mode))                                         \
    X(glRenderMode, (GLenum mode), (mode))

// OSMesa's own entry points behind the wrapped ones: the binding calls these where it changes
// state for its own work and restores it before returning.
#define MESA_REAL_DECLARATION(name, parameters, ...) void __real_##name parameters;
extern "C" {
// Each entry becomes one prototype: the glPopMatrix entry gives void __real_glPopMatrix(void). The
// trailing ... of the declaring macro swallows the arguments and, in MESA_STATE_CALLS, the prior
// too, so lists of three and four columns can share it, and the functions named in prior need not
// be declared at this point. The return type is fixed as void, so a call that returns a value
// cannot join these lists, and glGetError and glRenderMode are declared by hand below. C linkage
// keeps the plain symbol, which --wrap needs to resolve __real_X to the library's X.
MESA_STATE_CALLS(MESA_REAL_DECLARATION)
MESA_FLOAT_STORE_CALLS(MESA_REAL_DECLARATION)
MESA_DRAW_CALLS(MESA_REAL_DECLARATION)
MESA_VERTEX_CALLS(MESA_REAL_DECLARATION)
MESA_UNLOGGED_VERTEX_CALLS(MESA_REAL_DECLARATION)
MESA_GLU_CALLS(MESA_REAL_DECLARATION)
void __real_glUseProgram(GLuint program);
// Called directly, this switches the unit without moving the frame to the float store, setting
// otherTextureUnits or marking the fragment stage stale. The context keeps only whether another
// unit was ever selected, not which one is active now, so binding code that switches units has to
// ask the library for GL_ACTIVE_TEXTURE first and switch back afterwards. Otherwise the program's
// next glBindTexture or glTexEnvi would act on the wrong unit.
void __real_glActiveTexture(GLenum texture);
// Works on the accumulation buffer that belongs to the kind of store bound at the time, and does
// not set accumulationUsed. Sums gathered while the 8-bit store is bound would not be there after
// a move to the float store, which has a buffer of its own. That is why the wrapper sets the flag
// and leaves the 8-bit store before it comes here.
void __real_glAccum(GLenum op, GLfloat value);
// Gives the library's own answer. If the program last called glUseProgram(0) and the binding has
// since installed its program 5, GL_CURRENT_PROGRAM gives 5 here and 0 through the wrapper, so
// code that saves and restores the installed program needs this form. It also passes by
// mesaLogQuery. The array has to be large enough for the name asked: one value for
// GL_CURRENT_PROGRAM, two for GL_POLYGON_MODE, four for GL_SCISSOR_BOX.
void __real_glGetIntegerv(GLenum pname, GLint* params);
// The form to use when a fractional state is to be put back exactly: a line width of 1.25 comes
// back whole here, while the integer query rounds it to 1. Colours differ more, since the integer
// query scales a component of 1.0 to the largest integer. Large integer state goes the other way:
// above 16777216 a float no longer holds every whole number, so masks and object names are better
// read as integers.
void __real_glGetFloatv(GLenum pname, GLfloat* params);
// Matches the type that glDepthRange, glClearDepth and glClipPlane take, so a depth value read
// here can be handed back without a change of type. GL_DEPTH_RANGE writes two values, near and
// then far, and a matrix writes sixteen in column order, as glLoadMatrixd expects them. A double
// also holds any 32-bit object name exactly.
void __real_glGetDoublev(GLenum pname, GLdouble* params);
// Reduces each value to whether it is nonzero, so it suits switches and masks of switches but
// loses any other number: a stencil write mask of 0x0F comes back as GL_TRUE and could not be
// restored from that. GL_COLOR_WRITEMASK writes four values, in the order and type that
// glColorMask takes.
void __real_glGetBooleanv(GLenum pname, GLboolean* params);
// Reading an error also removes it from the library, and this form knows nothing of heldError.
// Binding code that clears errors around its own work would therefore take away one that the
// program has yet to ask for, unless it puts that error in heldError first, from where the wrapper
// returns it. Between glBegin and glEnd the call is itself an invalid operation and returns 0, so
// a 0 from there does not show that no error is waiting.
GLenum __real_glGetError();
// From this call until glEndList the library stores the commands it is given, and under GL_COMPILE
// it does not carry them out. The move to the float store therefore has to be finished before it:
// a drawing or state command issued by the move afterwards would end up in the program's list, and
// would run again at each glCallList.
void __real_glNewList(GLuint list, GLenum mode);
// Returns the result of the mode being left, not of the one being entered: after a selection with
// 3 hits, the call with GL_RENDER returns 3. Leaving GL_RENDER gives 0, and a negative number
// means that the selection or feedback buffer was too small. Each change of mode hands its result
// over once, so binding code that only wants to know the mode should query GL_RENDER_MODE and
// leave this call to the program.
GLint __real_glRenderMode(GLenum mode);
}
#undef MESA_REAL_DECLARATION

// Notes on the current context, if any, that its state has changed since the last update and
// that its fragment stage is to be chosen again.
void mesaNoteStateChange();
// Before drawing outside glBegin: the fragment stage for the state in force.
void mesaBeforeDrawing();
// A call that logs nothing before it (mesa_frame_record.h).
#define MESA_NO_PRIOR ((void)0)
// Before glCallLists: as glCallList, and between glBegin and glEnd each list logged as a glCallList
// of its own (mesa_call_log.h).
void mesaBeforeListsCall(GLsizei n, GLenum type, const GLvoid* lists);
