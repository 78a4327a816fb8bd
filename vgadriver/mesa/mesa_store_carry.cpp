// Whole images of the bound store's buffers (mesa_store_carry.h), through glReadPixels and
// glDrawPixels at window position 0, 0, a band of rows at a time.
#include "vgadriver/mesa/mesa_store_carry.h"

#include "vgadriver/mesa/mesa_gl_real.h"
#include "vgadriver/mesa/mesa_records.h"

#include <GL/glext.h>

#include <algorithm>

namespace {

// The pixel storage modes, kept by hand: the program's client attribute stack may be full.
constexpr GLenum MESA_PIXEL_STORE[16] = {
    GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH,   GL_UNPACK_SKIP_ROWS,
    GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES,
    GL_PACK_SWAP_BYTES,    GL_PACK_LSB_FIRST,   GL_PACK_ROW_LENGTH,     GL_PACK_SKIP_ROWS,
    GL_PACK_SKIP_PIXELS,   GL_PACK_ALIGNMENT,   GL_PACK_IMAGE_HEIGHT,   GL_PACK_SKIP_IMAGES};

} // namespace

// Two mechanisms save the state. The attribute stack holds the enables, masks, pixel transfer,
// zoom and raster position, while the program, pixel buffer bindings and storage modes lie outside
// it and go into saved. The stack needs a free entry, and each call needs one mesaEndImages on the
// same context.
void mesaBeginImages(MesaImageState& saved, bool depth) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    saved.program = mesaInteger(GL_CURRENT_PROGRAM);
    saved.unpackBuffer = mesaInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
    saved.packBuffer = mesaInteger(GL_PIXEL_PACK_BUFFER_BINDING);
    for (int k = 0; k < 16; ++k) {
        saved.pixelStore[k] = mesaInteger(MESA_PIXEL_STORE[k]);
        // Alignment cannot be 0, so it is set to 1 for tight rows: at 4, a stencil row of 5 bytes
        // would be taken as 8.
        const bool alignment =
            MESA_PIXEL_STORE[k] == GL_UNPACK_ALIGNMENT || MESA_PIXEL_STORE[k] == GL_PACK_ALIGNMENT;
        glPixelStorei(MESA_PIXEL_STORE[k], alignment ? 1 : 0);
    }
    __real_glUseProgram(0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // With the depth test off, the depth buffer is not written either, so a colour image leaves it
    // as it was.
    for (GLenum capability : {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND,
                              GL_COLOR_LOGIC_OP, GL_FOG, GL_TEXTURE_1D, GL_TEXTURE_2D,
                              GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_DITHER, GL_DEPTH_TEST}) {
        __real_glDisable(capability);
    }
    if (mesaOn(GL_FRAGMENT_PROGRAM_ARB)) {
        __real_glDisable(GL_FRAGMENT_PROGRAM_ARB);
    }
    // Clamping would turn the alpha of -1 that marks a pixel as not drawn into 0, which
    // mesaDrawnRow counts as drawn, and would cut colour indices down to 1.
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    // The stencil write mask, index shift and offset also apply to stencil values drawn with
    // glDrawPixels.
    glStencilMask(~0u);
    glPixelTransferi(GL_INDEX_SHIFT, 0);
    glPixelTransferi(GL_INDEX_OFFSET, 0);
    glPixelTransferi(GL_MAP_STENCIL, GL_FALSE);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (GLenum scale :
         {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE, GL_DEPTH_SCALE}) {
        glPixelTransferf(scale, 1.0f);
    }
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS, GL_DEPTH_BIAS}) {
        glPixelTransferf(bias, 0.0f);
    }
    glPixelZoom(1.0f, 1.0f);
    // Depth is written only while the depth test is enabled, hence GL_ALWAYS rather than no test.
    // Drawing depth also makes fragments in the current raster colour, which the colour mask keeps
    // out of the picture.
    if (depth) {
        __real_glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        __real_glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
}

void mesaEndImages(const MesaImageState& saved) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(saved.unpackBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(saved.packBuffer));
    for (int k = 0; k < 16; ++k) {
        glPixelStorei(MESA_PIXEL_STORE[k], saved.pixelStore[k]);
    }
    __real_glUseProgram(static_cast<GLuint>(saved.program));
    // This also puts back the raster position that mesaWriteBands moved.
    __real_glPopAttrib();
}

namespace {

// Writes the buffer a band of whole rows at a time: fill(firstRow, rows) converts that band
// into the band buffer, then draw(rows) draws it at the band's first row.
constexpr std::size_t MESA_BAND_VALUES = 65536;

// The width must not be 0, and one row must fit in MESA_BAND_VALUES, since a band has at least one
// row. With 4 values a pixel and a width of 640, a band is 16384 / 640 = 25 rows; a height of 480
// then takes 19 full bands and a last one of 5.
template <typename Fill, typename Draw>
void mesaWriteBands(const MesaFrameBuffer& frameBuffer, std::size_t valuesPerPixel, Fill fill,
                    Draw draw) {
    const auto width = static_cast<std::size_t>(frameBuffer.width);
    const auto rows = static_cast<std::int32_t>(
        std::max<std::size_t>(1, MESA_BAND_VALUES / valuesPerPixel / width));
    for (std::int32_t y = 0; y < frameBuffer.height; y += rows) {
        const std::int32_t band = std::min(rows, frameBuffer.height - y);
        fill(y, band);
        // Window coordinates bypass the program's matrices and viewport. glDrawPixels leaves the
        // position alone, so a draw callback may draw several images over the same band.
        glWindowPos2i(0, y);
        draw(band);
    }
}

} // namespace

// The array must hold width x height values, bottom row first, with depth in the upper 24 bits and
// stencil in the lower 8.
void mesaReadAncillary(const MesaFrameBuffer& frameBuffer, GLuint* into) {
    MesaImageState saved{};
    mesaBeginImages(saved, false);
    __real_glReadPixels(0, 0, frameBuffer.width, frameBuffer.height, GL_DEPTH_STENCIL,
                        GL_UNSIGNED_INT_24_8, into);
    mesaEndImages(saved);
}

void mesaWriteAncillary(const MesaFrameBuffer& frameBuffer, const GLuint* from) {
    const auto width = static_cast<std::size_t>(frameBuffer.width);
    MesaImageState saved{};
    mesaBeginImages(saved, true);
    // Depth as floats, stencil as indexes: the library's own unpacking of GL_UNSIGNED_INT_24_8
    // can move a depth value by one, while each 24-bit value's nearest float, drawn as
    // GL_DEPTH_COMPONENT, comes back exactly.
    static GLfloat depth[MESA_BAND_VALUES];
    // Both band buffers are static and shared between calls, so only one write may run at a time.
    static GLubyte stencil[MESA_BAND_VALUES];
    const auto fill = [&](std::int32_t y, std::int32_t rows) {
        const GLuint* packed = from + static_cast<std::size_t>(y) * width;
        for (std::size_t k = 0; k < static_cast<std::size_t>(rows) * width; ++k) {
            // 0x80000003 gives depth 8388608 / 16777215, about 0.50000003, and stencil 3. Dividing
            // in double leaves the rounding to float for the end.
            depth[k] = static_cast<GLfloat>(static_cast<double>(packed[k] >> 8) / 16777215.0);
            stencil[k] = static_cast<GLubyte>(packed[k] & 0xFFu);
        }
    };
    const auto draw = [&](std::int32_t rows) {
        __real_glDrawPixels(frameBuffer.width, rows, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
        __real_glDrawPixels(frameBuffer.width, rows, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil);
    };
    mesaWriteBands(frameBuffer, 1, fill, draw);
    mesaEndImages(saved);
}

void mesaWriteBytePicture(const MesaFrameBuffer& frameBuffer, const std::uint8_t* bytes,
                          bool rgbMode) {
    const auto width = static_cast<std::size_t>(frameBuffer.width);
    MesaImageState saved{};
    mesaBeginImages(saved, false);
    // mesaBeginImages leaves the program's colour mask in force when depth is false, and a partial
    // one would drop channels here.
    __real_glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    static GLfloat colours[MESA_BAND_VALUES];
    const auto fill = [&](std::int32_t y, std::int32_t rows) {
        const std::uint8_t* pixel = bytes + static_cast<std::size_t>(y) * width * 4;
        GLfloat* out = colours;
        for (std::size_t k = 0; k < static_cast<std::size_t>(rows) * width; ++k) {
            for (int c = 0; c < 3; ++c) {
                const float value = static_cast<float>(pixel[c]);
                // Byte 128 becomes 128.5 / 255, about 0.5039. 255 is set apart because 255.5 / 255
                // would exceed 1.
                out[c] = !rgbMode ? value : pixel[c] == 255 ? 1.0f : (value + 0.5f) / 255.0f;
            }
            out[3] = pixel[3] != 0 ? 1.0f : -1.0f;
            pixel += 4;
            out += 4;
        }
    };
    const auto draw = [&](std::int32_t rows) {
        __real_glDrawPixels(frameBuffer.width, rows, GL_RGBA, GL_FLOAT, colours);
    };
    mesaWriteBands(frameBuffer, 4, fill, draw);
    mesaEndImages(saved);
}
