#include "window_scale.h"

#include "pc.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::uint32_t BLACK = 0xFF000000u;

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
    return BLACK | redBlue | green;
}

// blend() over whole rows, four pixels at a time: each component (a * (256 - w) + b * w) >> 8
// fits 16 bits, so the vector sums are the scalar ones exactly.
void blendRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count,
               int weight) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(BLACK));
    for (; x + 4 <= count; x += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i low =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), inverse),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), w)),
                           8);
        const __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), inverse),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), w)),
                           8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_packus_epi16(low, high), alpha));
    }
#endif
    for (; x < count; ++x) {
        out[x] = blend(a[x], b[x], weight);
    }
}

// Output rows are scaled into buffers with this many pixels to spare after the row.
constexpr int RUN_SLACK = 4;

void fillFour(std::uint32_t* at, std::uint32_t colour) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_set1_epi32(static_cast<int>(colour)));
#else
    std::fill_n(at, RUN_SLACK, colour);
#endif
}

} // namespace

void WindowScaler::draw(const std::uint8_t frame[], const std::uint32_t colours[256],
                        const PictureRect& place, int outWidth, int outHeight, std::uint32_t* out,
                        int pitch) {
    if (rows_.empty() || outWidth != outWidth_ || outHeight != outHeight_ || place.x != place_.x ||
        place.y != place_.y || place.width != place_.width || place.height != place_.height ||
        place.preScale != place_.preScale) {
        const bool smooth = !integerScale_ && place.preScale > 1;
        const std::vector<ScaleStep> columns =
            scaleSteps(outWidth, place.x, place.width, PC_SCREEN_WIDTH, place.preScale, smooth);
        rows_ =
            scaleSteps(outHeight, place.y, place.height, PC_SCREEN_HEIGHT, place.preScale, smooth);
        // Runs of output columns that start from the same source pixel; outside the picture
        // they read the black after the row's own pixels.
        runs_.clear();
        blended_.clear();
        for (std::size_t x = 0; x < columns.size(); ++x) {
            const int first = columns[x].first >= 0 ? columns[x].first : PC_SCREEN_WIDTH;
            if (runs_.empty() || runs_.back().source != first) {
                runs_.push_back({first, 0});
            }
            ++runs_.back().count;
            if (columns[x].weight != 0) {
                blended_.push_back({static_cast<int>(x), columns[x].second, columns[x].weight});
            }
        }
        place_ = place;
        outWidth_ = outWidth;
        outHeight_ = outHeight;
    }
    upper_.resize(static_cast<std::size_t>(outWidth) + RUN_SLACK);
    lower_.resize(static_cast<std::size_t>(outWidth) + RUN_SLACK);
    std::uint32_t* upper = upper_.data();
    std::uint32_t* lower = lower_.data();
    int upperRow = -1;
    int lowerRow = -1;
    // One source row scaled across the output: its colours once, then each output pixel's,
    // blended where a column lies between two source pixels.
    std::uint32_t source[PC_SCREEN_WIDTH + 1];
    source[PC_SCREEN_WIDTH] = BLACK;
    auto scaleRow = [&](int row, std::uint32_t* line) {
        const std::uint8_t* pixels = frame + static_cast<std::ptrdiff_t>(row) * PC_SCREEN_WIDTH;
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
            source[x] = colours[pixels[x]];
        }
        std::uint32_t* at = line;
        for (const Run& run : runs_) {
            const std::uint32_t colour = source[run.source];
            if (run.count <= RUN_SLACK) {
                // The usual short run as one store of four; the rest are overwritten next.
                fillFour(at, colour);
            } else {
                std::fill_n(at, run.count, colour);
            }
            at += run.count;
        }
        for (const Blended& column : blended_) {
            line[column.x] = blend(line[column.x], source[column.second], column.weight);
        }
    };
    for (int y = 0; y < outHeight; ++y) {
        auto* target = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) +
                                                        static_cast<std::ptrdiff_t>(y) * pitch);
        const ScaleStep& row = rows_[static_cast<std::size_t>(y)];
        if (row.first < 0) {
            std::fill(target, target + outWidth, BLACK);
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
            std::copy(upper, upper + outWidth, target);
            continue;
        }
        if (lowerRow != row.second) {
            scaleRow(row.second, lower);
            lowerRow = row.second;
        }
        blendRows(upper, lower, target, outWidth, row.weight);
    }
}

} // namespace pc
