// A colour clear's picture handed to the driver (mesa_feed.cpp): its drawn pixels to the
// writers row by row, then the driver's clear, which presents it. The queue runs it
// (mesa_driver_queue.h).
#pragma once

#include <cstdint>

struct MesaContext;

// One colour clear's picture: the store OSMesa finished it in and clearBuffer's arguments.
struct MesaFeed {
    const float* store;        // the float store, or
    const std::uint8_t* bytes; // the 8-bit store (mesa_store.h)
    std::uint8_t* row;         // the frame buffer's row for the writers
    std::uint32_t width;
    std::int32_t height;
    bool rgbMode;
    float scale[4];
    int indexBits;
    std::uint8_t all;
    std::int32_t box[4];
};

// Every row's drawn pixels from the bottom, each row as one span from x = 0 with the mask of
// its drawn pixels (none when all are), to putRgbSpan or, in a colour-index context,
// putIndexSpan; then clearBuffer.
void mesaFeedPicture(MesaContext* ctx, const MesaFeed& feed);
// An index as the library holds it (a float) as it is stored into a colour-index buffer:
// rounded to the nearest integer, masked to the index bits. Not finite gives 0.
std::uint32_t mesaIndexValue(float index, int indexBits);
