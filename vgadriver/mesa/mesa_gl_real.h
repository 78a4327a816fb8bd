// OSMesa's own entry points behind the ones the binding wraps (the linker's list of them:
// vgadriver/mesa/CMakeLists.txt; the wrappers: mesa_gl_frame.cpp, mesa_gl_index.cpp,
// mesa_gl_state.cpp). The binding calls these where it works on the library's state for
// itself, so that its own calls are not taken for the program's; and the two small queries it
// makes everywhere.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

extern "C" {
decltype(glClear) __real_glClear;
decltype(glClearColor) __real_glClearColor;
decltype(glClearIndex) __real_glClearIndex;
decltype(glViewport) __real_glViewport;
decltype(glBegin) __real_glBegin;
decltype(glEnd) __real_glEnd;
decltype(glIndexd) __real_glIndexd;
decltype(glIndexf) __real_glIndexf;
decltype(glIndexi) __real_glIndexi;
decltype(glIndexs) __real_glIndexs;
decltype(glIndexub) __real_glIndexub;
decltype(glIndexdv) __real_glIndexdv;
decltype(glIndexfv) __real_glIndexfv;
decltype(glIndexiv) __real_glIndexiv;
decltype(glIndexsv) __real_glIndexsv;
decltype(glIndexubv) __real_glIndexubv;
decltype(glMaterialf) __real_glMaterialf;
decltype(glMateriali) __real_glMateriali;
decltype(glMaterialfv) __real_glMaterialfv;
decltype(glMaterialiv) __real_glMaterialiv;
decltype(glShadeModel) __real_glShadeModel;
decltype(glMatrixMode) __real_glMatrixMode;
decltype(glLoadIdentity) __real_glLoadIdentity;
decltype(glRotatef) __real_glRotatef;
decltype(glTranslatef) __real_glTranslatef;
decltype(glScalef) __real_glScalef;
decltype(glPushMatrix) __real_glPushMatrix;
decltype(glPopMatrix) __real_glPopMatrix;
decltype(glColorMaterial) __real_glColorMaterial;
decltype(glFrontFace) __real_glFrontFace;
decltype(glTexGeni) __real_glTexGeni;
decltype(glTexGenfv) __real_glTexGenfv;
decltype(gluPerspective) __real_gluPerspective;
decltype(glEnable) __real_glEnable;
decltype(glDisable) __real_glDisable;
decltype(glLightf) __real_glLightf;
decltype(glLighti) __real_glLighti;
decltype(glLightfv) __real_glLightfv;
decltype(glLightiv) __real_glLightiv;
decltype(glLightModelf) __real_glLightModelf;
decltype(glLightModeli) __real_glLightModeli;
decltype(glLightModelfv) __real_glLightModelfv;
decltype(glLightModeliv) __real_glLightModeliv;
decltype(glTexParameterf) __real_glTexParameterf;
decltype(glTexParameteri) __real_glTexParameteri;
decltype(glTexParameterfv) __real_glTexParameterfv;
decltype(glTexParameteriv) __real_glTexParameteriv;
decltype(glTexEnvf) __real_glTexEnvf;
decltype(glTexEnvi) __real_glTexEnvi;
decltype(glTexEnvfv) __real_glTexEnvfv;
decltype(glTexEnviv) __real_glTexEnviv;
decltype(glTexImage1D) __real_glTexImage1D;
decltype(glTexImage2D) __real_glTexImage2D;
decltype(glBindTexture) __real_glBindTexture;
decltype(glDeleteTextures) __real_glDeleteTextures;
decltype(glFogf) __real_glFogf;
decltype(glFogi) __real_glFogi;
decltype(glFogfv) __real_glFogfv;
decltype(glFogiv) __real_glFogiv;
decltype(glColorMask) __real_glColorMask;
decltype(glPopAttrib) __real_glPopAttrib;
decltype(glCallList) __real_glCallList;
decltype(glCallLists) __real_glCallLists;
decltype(glUseProgram) __real_glUseProgram;
decltype(glActiveTexture) __real_glActiveTexture;
decltype(glRenderMode) __real_glRenderMode;
decltype(glAccum) __real_glAccum;
decltype(glNewList) __real_glNewList;
decltype(glDrawPixels) __real_glDrawPixels;
decltype(glBitmap) __real_glBitmap;
decltype(glCopyPixels) __real_glCopyPixels;
decltype(glReadPixels) __real_glReadPixels;
decltype(glCopyTexImage1D) __real_glCopyTexImage1D;
decltype(glCopyTexImage2D) __real_glCopyTexImage2D;
decltype(glCopyTexSubImage1D) __real_glCopyTexSubImage1D;
decltype(glCopyTexSubImage2D) __real_glCopyTexSubImage2D;
decltype(glGetIntegerv) __real_glGetIntegerv;
decltype(glGetFloatv) __real_glGetFloatv;
decltype(glGetDoublev) __real_glGetDoublev;
decltype(glGetBooleanv) __real_glGetBooleanv;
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
