// OSMesa's own entry points behind wrapped ones that the binding calls where it works on the
// library's state for itself, so that its own calls are not taken for the program's, and the
// three small queries it makes everywhere. Every other __real_X is declared just above its
// wrapper (mesa_gl_frame.cpp, mesa_gl_index.cpp, mesa_gl_state.cpp).
#pragma once

#include <GL/gl.h>

extern "C" {
decltype(glClear) __real_glClear;
decltype(glClearColor) __real_glClearColor;
decltype(glViewport) __real_glViewport;
decltype(glEnable) __real_glEnable;
decltype(glDisable) __real_glDisable;
decltype(glColorMask) __real_glColorMask;
decltype(glPopAttrib) __real_glPopAttrib;
decltype(glUseProgram) __real_glUseProgram;
decltype(glDrawPixels) __real_glDrawPixels;
decltype(glReadPixels) __real_glReadPixels;
decltype(glGetIntegerv) __real_glGetIntegerv;
decltype(glGetFloatv) __real_glGetFloatv;
decltype(glGetBooleanv) __real_glGetBooleanv;
}

// Whether a capability is on, an integer state value, and whether every colour channel is
// written, as the library has them.
inline bool mesaOn(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}
inline GLint mesaInteger(GLenum pname) {
    GLint value = 0;
    __real_glGetIntegerv(pname, &value);
    return value;
}
inline bool mesaFullColorMask() {
    GLboolean mask[4];
    __real_glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    return mask[0] && mask[1] && mask[2] && mask[3];
}
