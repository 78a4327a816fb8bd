// Indexed and RGB PNG files through libpng's simplified writer.
#include "host/media/png_write.h"

#include "host/private/write_whole.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace {

// A picture as libpng's simplified writer takes it.
png_image pngImage(int width, int height, png_uint_32 format) {
    png_image image;
    // libpng needs the opaque pointer null and the version set, so the whole struct is zeroed
    // before its fields are filled; this also leaves every flag off.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    return image;
}

// An 8-bit indexed picture of 256 palette entries.
png_image indexedImage(int width, int height) {
    png_image image = pngImage(width, height, PNG_FORMAT_RGB_COLORMAP);
    // The count also sets the bit depth: libpng packs 16 entries or fewer into smaller pixels. 256
    // entries of 3 bytes are the palette's 768, so every index byte has a colour.
    image.colormap_entries = 256;
    return image;
}

// Writes the picture into an open file; false with the reason (the system's, else libpng's).
bool putImage(std::FILE* file, png_image& image, const void* pixels, int rowBytes,
              const void* colormap, std::string& reason) {
    // Cleared so that an old error is not reported for this write; if it is still 0 after a
    // failure, libpng's own message is the reason.
    errno = 0;
    if (!png_image_write_to_stdio(&image, file, 0, pixels, rowBytes, colormap)) {
        reason = errno != 0 ? std::strerror(errno) : image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace

namespace host {

bool putIndexedPng(std::FILE* file, const std::uint8_t* pixels, int width, int height,
                   const RgbPalette& palette, std::string& reason) {
    // Checked before pngImage casts to unsigned, where a width of -1 would become 4294967295.
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        reason = "empty picture";
        return false;
    }
    png_image image = indexedImage(width, height);
    return putImage(file, image, pixels, width, palette.data(), reason);
}

bool putRgbPng(std::FILE* file, const std::uint8_t* rgb, int width, int height,
               std::string& reason) {
    if (width <= 0 || height <= 0 || rgb == nullptr) {
        reason = "empty picture";
        return false;
    }
    png_image image = pngImage(width, height, PNG_FORMAT_RGB);
    // The stride counts components, three a pixel: 320 pixels make a row of 960.
    return putImage(file, image, rgb, width * 3, nullptr, reason);
}

bool writeIndexedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     const RgbPalette& palette, std::string& reason) {
    // The lambda can capture by reference because writeWhole runs it before returning.
    return writeWhole(
        path,
        [&](std::FILE* file, std::string& why) {
            return putIndexedPng(file, pixels, width, height, palette, why);
        },
        reason);
}

std::vector<std::uint8_t> encodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                                           const RgbPalette& palette) {
    std::vector<std::uint8_t> bytes;
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        return bytes;
    }
    png_image image = indexedImage(width, height);
    png_alloc_size_t size = 0;
    // With no buffer, this call only gives the size needed; the second encodes the picture again
    // into a buffer of that size.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels, width, palette.data())) {
        bytes.resize(size);
        if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, width,
                                       palette.data())) {
            // The resize below then empties the vector, so a partly written PNG is never returned.
            size = 0;
        }
        bytes.resize(size);
    }
    png_image_free(&image);
    return bytes;
}

} // namespace host
