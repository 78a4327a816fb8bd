// Feeding a colour-index context's picture to the driver's index writers at the colour clear.
#include "vgadriver/mesa/mesa_index_feed.h"

#include "vgadriver/mesa/mesa_driver_queue.h"
#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store_row.h"

#include <cmath>

std::uint32_t mesaIndexValue(float index, int indexBits) {
    if (!std::isfinite(index)) {
        return 0;
    }
    const std::uint32_t bitMask = indexBits >= 32 ? ~0u : (1u << indexBits) - 1u;
    double value = std::floor(static_cast<double>(index) + 0.5);
    if (std::fabs(value) >= 0x1p62) {
        value = std::fmod(value, 0x1p32); // exact; keeps the low 32 bits of the integer
    }
    // Two's complement: a negative index keeps its low bits too.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value)) & bitMask;
}

// Row by row from the bottom, each row as one span from x = 0 with the mask of its drawn pixels;
// the index is in the red channel. The frame buffer's row of 5 bytes a pixel holds the indices
// (4 bytes each) and then the mask.
void mesaIndexFeed(MesaContext* ctx, const MesaFeed& feed) {
    if (ctx->ops.putIndexSpan == nullptr) {
        return;
    }
    const std::uint32_t width = feed.width;
    auto* index = reinterpret_cast<std::uint32_t*>(feed.row);
    std::uint8_t* mask = feed.row + width * sizeof(std::uint32_t);
    const int indexBits = feed.indexBits;
    for (std::int32_t y = 0; y < feed.height; ++y) {
        const std::size_t offset = static_cast<std::size_t>(y) * width * 4;
        if (feed.bytes != nullptr) {
            // The 8-bit store holds the index already rounded and masked.
            if (mesaIndexByteRow(feed.bytes + offset, width, index, mask) == 0) {
                continue;
            }
        } else {
            const float* pixels = feed.store + offset;
            if (mesaDrawnRow(pixels, width, mask) == 0) {
                continue;
            }
            for (std::uint32_t x = 0; x < width; ++x) {
                index[x] = mask[x] ? mesaIndexValue(pixels[x * 4], indexBits) : 0;
            }
        }
        ctx->ops.putIndexSpan(ctx, width, 0, y, index, mask);
    }
}
