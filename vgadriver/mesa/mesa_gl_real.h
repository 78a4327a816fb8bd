// OSMesa's own entry points behind the ones the binding wraps (the linker's list of them:
// vgadriver/mesa/CMakeLists.txt; the wrappers: mesa_gl_frame.cpp, mesa_gl_index.cpp,
// mesa_gl_state.cpp). The binding calls these where it works on the library's state for
// itself, so that its own calls are not taken for the program's; and the two small queries it
// makes everywhere.
#pragma once

#include <GL/gl.h>

extern "C" {
void __real_glClear(GLbitfield mask);
void __real_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void __real_glClearIndex(GLfloat index);
void __real_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glIndexd(GLdouble c);
void __real_glIndexf(GLfloat c);
void __real_glIndexi(GLint c);
void __real_glIndexs(GLshort c);
void __real_glIndexub(GLubyte c);
void __real_glIndexdv(const GLdouble* c);
void __real_glIndexfv(const GLfloat* c);
void __real_glIndexiv(const GLint* c);
void __real_glIndexsv(const GLshort* c);
void __real_glIndexubv(const GLubyte* c);
void __real_glMaterialf(GLenum face, GLenum pname, GLfloat param);
void __real_glMateriali(GLenum face, GLenum pname, GLint param);
void __real_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
void __real_glMaterialiv(GLenum face, GLenum pname, const GLint* params);
void __real_glShadeModel(GLenum mode);
void __real_glMatrixMode(GLenum mode);
void __real_glLoadIdentity();
void __real_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void __real_glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void __real_glScalef(GLfloat x, GLfloat y, GLfloat z);
void __real_glPushMatrix();
void __real_glPopMatrix();
void __real_glColorMaterial(GLenum face, GLenum mode);
void __real_glFrontFace(GLenum mode);
void __real_glTexGeni(GLenum coord, GLenum pname, GLint param);
void __real_glTexGenfv(GLenum coord, GLenum pname, const GLfloat* params);
void __real_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void __real_glEnable(GLenum cap);
void __real_glDisable(GLenum cap);
void __real_glLightf(GLenum light, GLenum pname, GLfloat param);
void __real_glLighti(GLenum light, GLenum pname, GLint param);
void __real_glLightfv(GLenum light, GLenum pname, const GLfloat* params);
void __real_glLightiv(GLenum light, GLenum pname, const GLint* params);
void __real_glLightModelf(GLenum pname, GLfloat param);
void __real_glLightModeli(GLenum pname, GLint param);
void __real_glLightModelfv(GLenum pname, const GLfloat* params);
void __real_glLightModeliv(GLenum pname, const GLint* params);
void __real_glTexParameterf(GLenum target, GLenum pname, GLfloat param);
void __real_glTexParameteri(GLenum target, GLenum pname, GLint param);
void __real_glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params);
void __real_glTexParameteriv(GLenum target, GLenum pname, const GLint* params);
void __real_glTexEnvf(GLenum target, GLenum pname, GLfloat param);
void __real_glTexEnvi(GLenum target, GLenum pname, GLint param);
void __real_glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params);
void __real_glTexEnviv(GLenum target, GLenum pname, const GLint* params);
void __real_glTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                         GLint border, GLenum format, GLenum type, const GLvoid* pixels);
void __real_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                         GLsizei height, GLint border, GLenum format, GLenum type,
                         const GLvoid* pixels);
void __real_glBindTexture(GLenum target, GLuint texture);
void __real_glDeleteTextures(GLsizei n, const GLuint* textures);
void __real_glFogf(GLenum pname, GLfloat param);
void __real_glFogi(GLenum pname, GLint param);
void __real_glFogfv(GLenum pname, const GLfloat* params);
void __real_glFogiv(GLenum pname, const GLint* params);
void __real_glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
void __real_glPopAttrib();
void __real_glCallList(GLuint list);
void __real_glCallLists(GLsizei n, GLenum type, const GLvoid* lists);
void __real_glUseProgram(GLuint program);
void __real_glActiveTexture(GLenum texture);
GLint __real_glRenderMode(GLenum mode);
void __real_glAccum(GLenum op, GLfloat value);
void __real_glNewList(GLuint list, GLenum mode);
void __real_glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type,
                         const GLvoid* pixels);
void __real_glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                     GLfloat ymove, const GLubyte* bitmap);
void __real_glCopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type);
void __real_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                         GLenum type, GLvoid* pixels);
void __real_glCopyTexImage1D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                             GLsizei width, GLint border);
void __real_glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                             GLsizei width, GLsizei height, GLint border);
void __real_glCopyTexSubImage1D(GLenum target, GLint level, GLint xoffset, GLint x, GLint y,
                                GLsizei width);
void __real_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                GLint y, GLsizei width, GLsizei height);
void __real_glGetIntegerv(GLenum pname, GLint* params);
void __real_glGetFloatv(GLenum pname, GLfloat* params);
void __real_glGetDoublev(GLenum pname, GLdouble* params);
void __real_glGetBooleanv(GLenum pname, GLboolean* params);
}

// Whether a capability is on, and an integer state value, as the library has them.
inline bool mesaOn(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}
inline GLint mesaInteger(GLenum pname) {
    GLint value = 0;
    __real_glGetIntegerv(pname, &value);
    return value;
}
