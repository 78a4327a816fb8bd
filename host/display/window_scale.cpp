#include "window_scale.h"

#include "pc.h"

#include <algorithm>
#include <cmath>

namespace pc {

std::vector<ScaleStep> scaleSteps(int outSize, int place, int placeSize, int sourceSize,
                                  int preScale, bool smooth) {
    std::vector<ScaleStep> steps(static_cast<std::size_t>(std::max(outSize, 0)),
                                 ScaleStep{-1, -1, 0});
    // Without an enlargement before the fit (or with whole multiples only) pixels stay sharp:
    // the nearest source pixel.
    const int factor = smooth ? std::max(preScale, 1) : 1;
    const int enlarged = sourceSize * factor;
    for (int o = std::max(place, 0); o < std::min(place + placeSize, outSize); ++o) {
        // The output pixel's centre in the enlarged picture, between the centres of two of its
        // pixels; each of those is one source pixel repeated factor times.
        const double at = (o - place + 0.5) * enlarged / placeSize - 0.5;
        int low = static_cast<int>(std::floor(at));
        double fraction = at - low;
        if (low < 0) {
            low = 0;
            fraction = 0.0;
        }
        const int high = std::min(low + 1, enlarged - 1);
        low = std::min(low, enlarged - 1);
        ScaleStep step{low / factor, high / factor, 0};
        if (factor == 1) {
            const int nearest = std::min(
                static_cast<int>((o - place + 0.5) * sourceSize / placeSize), sourceSize - 1);
            step = ScaleStep{nearest, nearest, 0};
        } else if (step.first != step.second) {
            step.weight = static_cast<int>(std::lround(fraction * 256.0));
        }
        steps[static_cast<std::size_t>(o)] = step;
    }
    return steps;
}

namespace {

std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    if (weight == 0 || a == b) {
        return a;
    }
    const std::uint32_t inverse = 256u - static_cast<std::uint32_t>(weight);
    const auto w = static_cast<std::uint32_t>(weight);
    const std::uint32_t redBlue =
        (((a & 0x00FF00FFu) * inverse + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const std::uint32_t green =
        (((a & 0x0000FF00u) * inverse + (b & 0x0000FF00u) * w) >> 8) & 0x0000FF00u;
    return 0xFF000000u | redBlue | green;
}

} // namespace

void WindowScaler::draw(const std::uint8_t frame[], const std::uint32_t colours[256],
                        const PictureRect& place, int outWidth, int outHeight, std::uint32_t* out,
                        int pitch) {
    if (columns_.empty() || outWidth != outWidth_ || outHeight != outHeight_ ||
        place.x != place_.x || place.y != place_.y || place.width != place_.width ||
        place.height != place_.height || place.preScale != place_.preScale) {
        const bool smooth = !integerScale_ && place.preScale > 1;
        columns_ =
            scaleSteps(outWidth, place.x, place.width, PC_SCREEN_WIDTH, place.preScale, smooth);
        rows_ =
            scaleSteps(outHeight, place.y, place.height, PC_SCREEN_HEIGHT, place.preScale, smooth);
        place_ = place;
        outWidth_ = outWidth;
        outHeight_ = outHeight;
    }
    upper_.resize(static_cast<std::size_t>(outWidth));
    lower_.resize(static_cast<std::size_t>(outWidth));
    std::vector<std::uint32_t>& upper = upper_;
    std::vector<std::uint32_t>& lower = lower_;
    int upperRow = -1;
    int lowerRow = -1;
    // One source row scaled across the output.
    auto scaleRow = [&](int source, std::vector<std::uint32_t>& line) {
        const std::uint8_t* pixels = frame + static_cast<std::ptrdiff_t>(source) * PC_SCREEN_WIDTH;
        for (int x = 0; x < outWidth; ++x) {
            const ScaleStep& column = columns_[static_cast<std::size_t>(x)];
            line[static_cast<std::size_t>(x)] =
                column.first < 0 ? 0xFF000000u
                                 : blend(colours[pixels[column.first]],
                                         colours[pixels[column.second]], column.weight);
        }
    };
    for (int y = 0; y < outHeight; ++y) {
        auto* target = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) +
                                                        static_cast<std::ptrdiff_t>(y) * pitch);
        const ScaleStep& row = rows_[static_cast<std::size_t>(y)];
        if (row.first < 0) {
            std::fill(target, target + outWidth, 0xFF000000u);
            continue;
        }
        if (upperRow != row.first) {
            if (lowerRow == row.first) {
                std::swap(upper, lower);
                std::swap(upperRow, lowerRow);
            } else {
                scaleRow(row.first, upper);
                upperRow = row.first;
            }
        }
        if (row.weight == 0) {
            std::copy(upper.begin(), upper.end(), target);
            continue;
        }
        if (lowerRow != row.second) {
            scaleRow(row.second, lower);
            lowerRow = row.second;
        }
        for (int x = 0; x < outWidth; ++x) {
            target[x] = blend(upper[static_cast<std::size_t>(x)],
                              lower[static_cast<std::size_t>(x)], row.weight);
        }
    }
}

} // namespace pc
