// The picture a display must show: a headless run's capture, as red, green, blue bytes.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ripplex {

inline std::vector<std::uint8_t> rgbOfPng(const IndexedPng& png) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(png.indices.size() * 3);
    for (std::uint8_t index : png.indices) {
        rgb.insert(rgb.end(), &png.palette[index * 3], &png.palette[index * 3 + 3]);
    }
    return rgb;
}

// The capture at path (a failure when it cannot be read).
inline std::vector<std::uint8_t> capturedPicture(const std::string& path) {
    IndexedPng png;
    std::string why;
    EXPECT_TRUE(readIndexedPng(path, png, why)) << why;
    return rgbOfPng(png);
}

// The headless capture of a key script; its PNG's bytes too where asked.
inline std::vector<std::uint8_t> headlessPicture(const std::string& keys,
                                                 std::string* pngBytes = nullptr) {
    RunResult run = runRipplex({}, keys);
    EXPECT_TRUE(run.finished);
    if (pngBytes != nullptr) {
        *pngBytes = readWhole(run.capture);
    }
    return capturedPicture(run.capture);
}

} // namespace ripplex
