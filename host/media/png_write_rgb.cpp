// RGB PNG files, for pictures of what a display shows beyond the screen.
#include "host/media/png_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace host {

bool putRgbPng(std::FILE* file, const std::uint8_t* rgb, int width, int height,
               std::string& reason) {
    // A negative size must not reach the unsigned casts below.
    if (width <= 0 || height <= 0 || rgb == nullptr) {
        reason = "empty picture";
        return false;
    }
    png_image image;
    // libpng needs the opaque pointer null before a write.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Tells a system error of this write from a failure that only libpng describes.
    errno = 0;
    // Rows follow each other without padding, three bytes a pixel.
    if (!png_image_write_to_stdio(&image, file, 0, rgb, width * 3, nullptr)) {
        reason = errno != 0 ? std::strerror(errno) : image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace host
