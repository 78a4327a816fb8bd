// A colour clear's picture to the driver's writers and clear (mesa_feed.h).
#include "vgadriver/mesa/mesa_feed.h"

#include "vgadriver/mesa/mesa_records.h"
#include "vgadriver/mesa/mesa_store_row.h"

#include <cmath>

namespace {

void mesaFeedRgbRows(MesaContext* ctx, const MesaFeed& feed) {
    if (ctx->ops.putRgbSpan == nullptr) {
        return;
    }
    const std::uint32_t width = feed.width;
    const MesaRgbRow row{feed.row, feed.row + width, feed.row + width * 2, feed.row + width * 3,
                         feed.row + width * 4};
    // The 8-bit store has no alpha of its own: its drawn pixels are stored with alpha 1, as a
    // visual without alpha bits stores every pixel.
    const std::uint8_t alpha = mesaScaled(1.0f, feed.scale[3]);
    for (std::int32_t y = 0; y < feed.height; ++y) {
        const std::size_t offset = static_cast<std::size_t>(y) * width * 4;
        const std::uint32_t drawn =
            feed.bytes != nullptr ? mesaConvertByteRow(feed.bytes + offset, width, alpha, row)
                                  : mesaConvertRgbRow(feed.store + offset, width, feed.scale, row);
        if (drawn != 0) {
            ctx->ops.putRgbSpan(ctx, width, 0, y, row.red, row.green, row.blue, row.alpha,
                                drawn == width ? nullptr : row.mask);
        }
    }
}

// The index is in the red channel; the row of 5 bytes a pixel holds the indices (4 bytes each)
// and then the mask.
void mesaFeedIndexRows(MesaContext* ctx, const MesaFeed& feed) {
    if (ctx->ops.putIndexSpan == nullptr) {
        return;
    }
    const std::uint32_t width = feed.width;
    auto* index = reinterpret_cast<std::uint32_t*>(feed.row);
    std::uint8_t* mask = feed.row + width * sizeof(std::uint32_t);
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
                index[x] = mask[x] ? mesaIndexValue(pixels[x * 4], feed.indexBits) : 0;
            }
        }
        ctx->ops.putIndexSpan(ctx, width, 0, y, index, mask);
    }
}

} // namespace

void mesaFeedPicture(MesaContext* ctx, const MesaFeed& feed) {
    if (feed.store != nullptr || feed.bytes != nullptr) {
        if (feed.rgbMode) {
            mesaFeedRgbRows(ctx, feed);
        } else {
            mesaFeedIndexRows(ctx, feed);
        }
    }
    if (ctx->ops.clearBuffer != nullptr) {
        ctx->ops.clearBuffer(ctx, feed.all, feed.box[0], feed.box[1], feed.box[2], feed.box[3]);
    }
}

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
