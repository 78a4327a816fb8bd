// Writing PNG files: 8-bit indexed ones (whole or not at all, in memory, or into an open file) and
// RGB ones into an open file.
#pragma once

#include "host/media/screen_colours.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

// Writes width x height palette indices (top row first) with all 256 palette entries as an
// 8-bit indexed PNG at path. The file appears complete or not at all. On failure gives false
// with the reason, and leaves nothing behind.
bool writeIndexedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     const RgbPalette& palette, std::string& reason);

// The same PNG in memory; empty on failure.
std::vector<std::uint8_t> encodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                                           const RgbPalette& palette);

// The same into an open file.
bool putIndexedPng(std::FILE* file, const std::uint8_t* pixels, int width, int height,
                   const RgbPalette& palette, std::string& reason);

// Puts width x height pixels of red, green and blue bytes (top row first) as an RGB PNG into an
// open file; false with the reason.
bool putRgbPng(std::FILE* file, const std::uint8_t* rgb, int width, int height,
               std::string& reason);

} // namespace host
