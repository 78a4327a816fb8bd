// The wrapped glIndex* and glMaterial* entry points (the list: vgadriver/mesa/CMakeLists.txt). The
// library keeps its own state from every call; in a colour-index context the current index and
// the material's colour indexes also go to the vertex program as generic vertex attributes,
// which, like the library's own, may change between glBegin and glEnd and then hold per vertex.
// In an RGB context the calls pass straight through.
#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_index.h"
#include "vgadriver/mesa/mesa_programs.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store.h"

namespace {

bool mesaIndexContext() {
    return mesaCurrent != nullptr && !mesaCurrent->visual.rgbMode;
}

void mesaCurrentIndex(GLfloat index) {
    if (mesaIndexContext()) {
        glVertexAttrib1f(MESA_CURRENT_INDEX, index);
    }
}

// The library takes GL_COLOR_INDEXES for any face it knows; the scalar forms give
// (value, 0, 0), as the library itself records them.
void mesaColorIndexes(GLenum face, GLenum pname, const GLfloat indexes[3]) {
    mesaNoteStateChange(); // every glMaterial call: the material is state
    if (pname != GL_COLOR_INDEXES || !mesaIndexContext()) {
        return;
    }
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) {
        glVertexAttrib3fv(MESA_FRONT_INDEXES, indexes);
    }
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) {
        glVertexAttrib3fv(MESA_BACK_INDEXES, indexes);
    }
}

} // namespace

extern "C" {

decltype(glIndexd) __real_glIndexd;
void __wrap_glIndexd(GLdouble c) {
    __real_glIndexd(c);
    mesaCurrentIndex(static_cast<GLfloat>(c));
}
decltype(glIndexf) __real_glIndexf;
void __wrap_glIndexf(GLfloat c) {
    __real_glIndexf(c);
    mesaCurrentIndex(c);
}
decltype(glIndexi) __real_glIndexi;
void __wrap_glIndexi(GLint c) {
    __real_glIndexi(c);
    mesaCurrentIndex(static_cast<GLfloat>(c));
}
decltype(glIndexs) __real_glIndexs;
void __wrap_glIndexs(GLshort c) {
    __real_glIndexs(c);
    mesaCurrentIndex(c);
}
decltype(glIndexub) __real_glIndexub;
void __wrap_glIndexub(GLubyte c) {
    __real_glIndexub(c);
    mesaCurrentIndex(c);
}
decltype(glIndexdv) __real_glIndexdv;
void __wrap_glIndexdv(const GLdouble* c) {
    __real_glIndexdv(c);
    mesaCurrentIndex(static_cast<GLfloat>(*c));
}
decltype(glIndexfv) __real_glIndexfv;
void __wrap_glIndexfv(const GLfloat* c) {
    __real_glIndexfv(c);
    mesaCurrentIndex(*c);
}
decltype(glIndexiv) __real_glIndexiv;
void __wrap_glIndexiv(const GLint* c) {
    __real_glIndexiv(c);
    mesaCurrentIndex(static_cast<GLfloat>(*c));
}
decltype(glIndexsv) __real_glIndexsv;
void __wrap_glIndexsv(const GLshort* c) {
    __real_glIndexsv(c);
    mesaCurrentIndex(*c);
}
decltype(glIndexubv) __real_glIndexubv;
void __wrap_glIndexubv(const GLubyte* c) {
    __real_glIndexubv(c);
    mesaCurrentIndex(*c);
}
decltype(glMaterialf) __real_glMaterialf;
void __wrap_glMaterialf(GLenum face, GLenum pname, GLfloat param) {
    __real_glMaterialf(face, pname, param);
    const GLfloat indexes[3] = {param, 0.0f, 0.0f};
    mesaColorIndexes(face, pname, indexes);
}
decltype(glMateriali) __real_glMateriali;
void __wrap_glMateriali(GLenum face, GLenum pname, GLint param) {
    __real_glMateriali(face, pname, param);
    const GLfloat indexes[3] = {static_cast<GLfloat>(param), 0.0f, 0.0f};
    mesaColorIndexes(face, pname, indexes);
}
decltype(glMaterialfv) __real_glMaterialfv;
void __wrap_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    __real_glMaterialfv(face, pname, params);
    mesaColorIndexes(face, pname, params);
}
decltype(glMaterialiv) __real_glMaterialiv;
void __wrap_glMaterialiv(GLenum face, GLenum pname, const GLint* params) {
    __real_glMaterialiv(face, pname, params);
    mesaNoteStateChange();
    if (pname == GL_COLOR_INDEXES) {
        const GLfloat indexes[3] = {static_cast<GLfloat>(params[0]),
                                    static_cast<GLfloat>(params[1]),
                                    static_cast<GLfloat>(params[2])};
        mesaColorIndexes(face, pname, indexes);
    }
}

} // extern "C"
