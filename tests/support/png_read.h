// A small PNG reader for the tests: an 8-bit indexed PNG into its size, its pixels' palette
// indices and its palette; any PNG as red, green, blue bytes.
#pragma once

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct IndexedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;       // width * height, top row first
    int paletteSize = 0;                     // entries in PLTE
    std::array<std::uint8_t, 768> palette{}; // red, green, blue for each entry
};

namespace png_read_detail {

// Kept free of C++ objects with destructors between setjmp and the libpng calls.
// Everything that changes after setjmp lives in the caller's objects, never in locals here.
inline bool decode(std::FILE* file, IndexedPng& out, std::vector<png_bytep>& rows, char* why,
                   std::size_t whySize) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        std::snprintf(why, whySize, "cannot create the PNG reader");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(why, whySize, "cannot create the PNG reader");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(why, whySize, "not a readable PNG");
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int colorType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    if (colorType != PNG_COLOR_TYPE_PALETTE || bitDepth != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(why, whySize, "not an 8-bit indexed PNG (colour type %d, depth %d)",
                      colorType, bitDepth);
        return false;
    }
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries) != PNG_INFO_PLTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::snprintf(why, whySize, "no palette");
        return false;
    }
    out.paletteSize = entries;
    for (int i = 0; i < entries && i < 256; ++i) {
        out.palette[i * 3] = plte[i].red;
        out.palette[i * 3 + 1] = plte[i].green;
        out.palette[i * 3 + 2] = plte[i].blue;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.indices.assign(static_cast<std::size_t>(width) * height, 0);
    rows.assign(height, nullptr);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = out.indices.data() + static_cast<std::size_t>(y) * width;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace png_read_detail

// Reads the PNG at path. On failure gives false and the reason in error.
inline bool readIndexedPng(const std::string& path, IndexedPng& out, std::string& error) {
    out = IndexedPng{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    char why[160] = "";
    std::vector<png_bytep> rows;
    bool ok = png_read_detail::decode(file, out, rows, why, sizeof why);
    std::fclose(file);
    if (!ok) {
        error = path + ": " + why;
    }
    return ok;
}

// Reads any PNG at path as red, green, blue bytes a pixel, top row first; false when it cannot.
inline bool readRgbPng(const std::string& path, int& width, int& height,
                       std::vector<std::uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}
