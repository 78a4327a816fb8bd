#include "png_write.h"

#include "write_whole.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace {

// Encodes the picture into an open file; false with the reason on failure.
bool encode(std::FILE* file, const std::uint8_t* pixels, int width, int height,
            const pc::RgbPalette& palette, std::string& reason) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    errno = 0;
    if (!png_image_write_to_stdio(&image, file, 0, pixels, width, palette.data())) {
        reason = errno != 0 ? std::strerror(errno) : image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace

namespace pc {

bool writeIndexedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     const RgbPalette& palette, std::string& reason) {
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        reason = "empty picture";
        return false;
    }
    return writeWhole(
        path,
        [&](std::FILE* file, std::string& why) {
            return encode(file, pixels, width, height, palette, why);
        },
        reason);
}

} // namespace pc
