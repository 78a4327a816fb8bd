#include "host/display/picture_scale.h"

#include "pc/pc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace host {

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
#elif defined(__aarch64__)
    const uint16x8_t w = vdupq_n_u16(static_cast<std::uint16_t>(weight));
    const uint16x8_t inverse = vdupq_n_u16(static_cast<std::uint16_t>(256 - weight));
    const uint8x16_t alpha = vreinterpretq_u8_u32(vdupq_n_u32(BLACK));
    for (; x + 4 <= count; x += 4) {
        const uint8x16_t va = vreinterpretq_u8_u32(vld1q_u32(a + x));
        const uint8x16_t vb = vreinterpretq_u8_u32(vld1q_u32(b + x));
        const uint16x8_t low =
            vmlaq_u16(vmulq_u16(vmovl_u8(vget_low_u8(va)), inverse), vmovl_u8(vget_low_u8(vb)), w);
        const uint16x8_t high =
            vmlaq_u16(vmulq_u16(vmovl_high_u8(va), inverse), vmovl_high_u8(vb), w);
        const uint8x16_t blended = vcombine_u8(vshrn_n_u16(low, 8), vshrn_n_u16(high, 8));
        vst1q_u32(out + x, vreinterpretq_u32_u8(vorrq_u8(blended, alpha)));
    }
#endif
    for (; x < count; ++x) {
        out[x] = blend(a[x], b[x], weight);
    }
}

// The first and the last pixel where two rows differ; PC_SCREEN_WIDTH and -1 when none does.
// Sixteen at a time: the screen's width is a multiple of sixteen.
static_assert(PC_SCREEN_WIDTH % 16 == 0);

int firstDifference(const std::uint8_t* a, const std::uint8_t* b) {
    for (int x = 0; x < PC_SCREEN_WIDTH; x += 16) {
        if (std::memcmp(a + x, b + x, 16) != 0) {
            while (a[x] == b[x]) {
                ++x;
            }
            return x;
        }
    }
    return PC_SCREEN_WIDTH;
}

int lastDifference(const std::uint8_t* a, const std::uint8_t* b) {
    for (int x = PC_SCREEN_WIDTH - 16; x >= 0; x -= 16) {
        if (std::memcmp(a + x, b + x, 16) != 0) {
            x += 15;
            while (a[x] == b[x]) {
                --x;
            }
            return x;
        }
    }
    return -1;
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

void PictureScaler::measure(const PictureRect& place, int outWidth, int outHeight) {
    const bool smooth = !integerScale_ && place.preScale > 1;
    const std::vector<ScaleStep> columns =
        scaleSteps(outWidth, place.x, place.width, PC_SCREEN_WIDTH, place.preScale, smooth);
    rows_ = scaleSteps(outHeight, place.y, place.height, PC_SCREEN_HEIGHT, place.preScale, smooth);
    // Runs of output columns that start from the same source pixel; outside the picture they
    // read the black after the row's own pixels.
    runs_.clear();
    runAt_.assign(columns.size(), 0);
    blended_.clear();
    readers_.assign(PC_SCREEN_WIDTH, Readers{-1, -1});
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const ScaleStep& column = columns[x];
        const int first = column.first >= 0 ? column.first : PC_SCREEN_WIDTH;
        if (runs_.empty() || runs_.back().source != first) {
            runs_.push_back({first, static_cast<int>(x), 0});
        }
        ++runs_.back().count;
        runAt_[x] = static_cast<int>(runs_.size()) - 1;
        if (column.first < 0) {
            continue;
        }
        if (column.weight != 0) {
            blended_.push_back({static_cast<int>(x), column.second, column.weight});
        }
        for (int source : {column.first, column.weight != 0 ? column.second : column.first}) {
            Readers& readers = readers_[static_cast<std::size_t>(source)];
            readers.first = readers.first < 0 ? static_cast<int>(x) : readers.first;
            readers.last = static_cast<int>(x);
        }
    }
    place_ = place;
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    drawn_ = false;
}

bool PictureScaler::outputColumns(int from, int to, int& first, int& last) const {
    while (from <= to && readers_[static_cast<std::size_t>(from)].first < 0) {
        ++from;
    }
    while (to >= from && readers_[static_cast<std::size_t>(to)].first < 0) {
        --to;
    }
    if (from > to) {
        return false;
    }
    first = readers_[static_cast<std::size_t>(from)].first;
    last = readers_[static_cast<std::size_t>(to)].last;
    return true;
}

// Which source columns of each row changed since the last draw, and takes this frame and these
// colours as the last draw's.
void PictureScaler::noteChanges(const std::uint8_t frame[], const std::uint32_t colours[256],
                                bool keep) {
    whole_ = !keep || !drawn_ || !std::equal(colours, colours + 256, drawnColours_);
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        const std::uint8_t* now = frame + y * PC_SCREEN_WIDTH;
        const std::uint8_t* before = drawnFrame_ + y * PC_SCREEN_WIDTH;
        int from = 0, to = PC_SCREEN_WIDTH - 1;
        if (!whole_) {
            from = firstDifference(now, before);
            to = from < PC_SCREEN_WIDTH ? lastDifference(now, before) : -1;
        }
        changedFrom_[y] = from;
        changedTo_[y] = to;
    }
    std::memcpy(drawnFrame_, frame, PC_FRAME_BYTES);
    std::copy(colours, colours + 256, drawnColours_);
    drawn_ = true;
}

inline bool PictureScaler::changedColumns(int first, int last, int& from, int& to) const {
    if (whole_) {
        from = 0;
        to = outWidth_ - 1;
        return outWidth_ > 0;
    }
    int sourceFrom = PC_SCREEN_WIDTH, sourceTo = -1;
    for (int y = std::max(first, 0); y <= std::min(last, PC_SCREEN_HEIGHT - 1); ++y) {
        sourceFrom = std::min(sourceFrom, changedFrom_[y]);
        sourceTo = std::max(sourceTo, changedTo_[y]);
    }
    return outputColumns(sourceFrom, sourceTo, from, to);
}

// One source row scaled across the output columns that any output row reading it will write
// (those reading a change in it or in a row beside it): each run of output columns in its
// source pixel's colour, blended where a column lies between two source pixels.
inline void PictureScaler::scaleRow(const std::uint8_t frame[], const std::uint32_t colours[256],
                                    int row, std::uint32_t* line) const {
    int from = 0, to = 0;
    if (!changedColumns(row - 1, row + 1, from, to)) {
        return;
    }
    const std::uint8_t* pixels = frame + static_cast<std::ptrdiff_t>(row) * PC_SCREEN_WIDTH;
    for (int r = runAt_[static_cast<std::size_t>(from)]; r <= runAt_[static_cast<std::size_t>(to)];
         ++r) {
        const Run& run = runs_[static_cast<std::size_t>(r)];
        const std::uint32_t colour =
            run.source < PC_SCREEN_WIDTH ? colours[pixels[run.source]] : BLACK;
        if (run.count <= RUN_SLACK) {
            // The usual short run as one store of four; the rest are overwritten next.
            fillFour(line + run.start, colour);
        } else {
            std::fill_n(line + run.start, run.count, colour);
        }
    }
    auto column = std::lower_bound(blended_.begin(), blended_.end(), from,
                                   [](const Blended& b, int x) { return b.x < x; });
    for (; column != blended_.end() && column->x <= to; ++column) {
        line[column->x] = blend(line[column->x], colours[pixels[column->second]], column->weight);
    }
}

OutputRect PictureScaler::draw(const std::uint8_t frame[], const std::uint32_t colours[256],
                               const PictureRect& place, int outWidth, int outHeight,
                               std::uint32_t* out, int pitch, bool keep) {
    if (rows_.empty() || outWidth != outWidth_ || outHeight != outHeight_ || place.x != place_.x ||
        place.y != place_.y || place.width != place_.width || place.height != place_.height ||
        place.preScale != place_.preScale) {
        measure(place, outWidth, outHeight);
    }
    noteChanges(frame, colours, keep);
    upper_.resize(static_cast<std::size_t>(outWidth) + RUN_SLACK);
    lower_.resize(static_cast<std::size_t>(outWidth) + RUN_SLACK);
    std::uint32_t* upper = upper_.data();
    std::uint32_t* lower = lower_.data();
    int upperRow = -1;
    int lowerRow = -1;
    OutputRect written{outWidth, outHeight, 0, 0}; // as left, top, right, bottom until the end
    for (int y = 0; y < outHeight; ++y) {
        auto* target = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) +
                                                        static_cast<std::ptrdiff_t>(y) * pitch);
        const ScaleStep& row = rows_[static_cast<std::size_t>(y)];
        int from = 0, to = outWidth - 1;
        if (row.first < 0) {
            if (!whole_) {
                continue; // black, and black already
            }
            std::fill(target, target + outWidth, BLACK);
        } else {
            if (!changedColumns(row.first, row.weight != 0 ? row.second : row.first, from, to)) {
                continue;
            }
            if (y + 1 < outHeight) {
                // The next output row's lines are asked for while this one is made: its
                // changes lie about where this row's do, and the lines have long left the
                // cache since the last paint.
                const char* next = reinterpret_cast<const char*>(target + from) + pitch;
                for (int offset = 0; offset < (to - from + 1) * 4; offset += 64) {
                    __builtin_prefetch(next + offset, 1);
                }
            }
            if (upperRow != row.first) {
                if (lowerRow == row.first) {
                    std::swap(upper, lower);
                    std::swap(upperRow, lowerRow);
                } else {
                    scaleRow(frame, colours, row.first, upper);
                    upperRow = row.first;
                }
            }
            if (row.weight == 0) {
                std::copy(upper + from, upper + to + 1, target + from);
            } else {
                if (lowerRow != row.second) {
                    scaleRow(frame, colours, row.second, lower);
                    lowerRow = row.second;
                }
                blendRows(upper + from, lower + from, target + from, to - from + 1, row.weight);
            }
        }
        written.x = std::min(written.x, from);
        written.y = std::min(written.y, y);
        written.width = std::max(written.width, to + 1);
        written.height = y + 1;
    }
    if (written.width <= written.x) {
        return {};
    }
    return {written.x, written.y, written.width - written.x, written.height - written.y};
}

} // namespace host
