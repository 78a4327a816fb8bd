// Span and pixel writers and readers: the row flip, the mask rules, the drawing index that
// flat writers use, and what read-back gives.
#include "tests/vgadriver/driver_fixture.h"

#include "vgadriver/private/vga_alloc.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using SpanTest = DriverTest;

// Library row y lies in memory row height - 1 - y. At height 200, y = 0 is written at row 199 and
// y = 199 at row 0.
TEST_F(SpanTest, RowsAreFlippedAgainstTheContextHeight) {
    const std::uint8_t all[2] = {1, 1};
    const std::uint32_t bottom[2] = {7, 8};
    vgaPutIndexSpan(nullptr, 2, 3, 0, bottom, all);
    EXPECT_EQ(picture[199 * 320 + 3], 7);
    EXPECT_EQ(picture[199 * 320 + 4], 8);

    const std::uint32_t top[1] = {9};
    vgaPutIndexSpan(nullptr, 1, 319, 199, top, all);
    EXPECT_EQ(picture[319], 9);

    const std::int32_t xs[2] = {0, 319};
    const std::int32_t ys[2] = {199, 0};
    // Opposite corners: (0, 199) is the first byte of the picture and (319, 0) the last, offset
    // 63999.
    const std::uint32_t corners[2] = {5, 6};
    vgaPutIndexPixels(nullptr, 2, xs, ys, corners, all);
    EXPECT_EQ(picture[0], 5);
    EXPECT_EQ(picture[199 * 320 + 319], 6);

    // The flip follows the height in the current context record, not a fixed 200: y = 0 now lands
    // in row 99, while a row stays 320 bytes wide.
    context.height = 100;
    vgaPutIndexSpan(nullptr, 1, 0, 0, top, all);
    EXPECT_EQ(picture[99 * 320], 9);
}

TEST_F(SpanTest, RgbSpanWithoutMaskWritesEveryPixel) {
    const std::uint8_t red[3] = {200, 200, 0};
    const std::uint8_t green[3] = {0, 0, 200};
    const std::uint8_t blue[3] = {0, 0, 0};
    const std::uint8_t alpha[3] = {0, 255, 17};
    // A null mask means every pixel is written. Both (200, 0, 0) pixels share entry 1 and (0, 200,
    // 0) takes entry 2; columns 9 and 13 show that nothing is written beyond either end.
    vgaPutRgbSpan(nullptr, 3, 10, 50, red, green, blue, alpha, nullptr);
    EXPECT_EQ(pixel(9, 50), 0);
    EXPECT_EQ(pixel(10, 50), 1);
    EXPECT_EQ(pixel(11, 50), 1); // alpha plays no part
    EXPECT_EQ(pixel(12, 50), 2);
    EXPECT_EQ(pixel(13, 50), 0);
    EXPECT_EQ(dacEntry(2), (std::array<int, 3>{0, 50, 0}));
}

// Masked-out pixels of a long span may lie outside the buffer, before its first row or after its
// last: the writers never touch them. The picture sits against an inaccessible page on each side,
// so a touch there ends the test.
TEST_F(SpanTest, LongSpansNeverTouchTheirMaskedOutPixels) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t inside = (PC_FRAME_BYTES + page - 1) / page * page;
    auto* region = static_cast<std::uint8_t*>(mmap(
        nullptr, inside + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    ASSERT_EQ(mprotect(region, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(region + page + inside, page, PROT_NONE), 0);
    std::vector<std::uint8_t> red(32, 200), green(32, 100), blue(32, 40), alpha(32, 0), mask(32, 1);
    std::vector<std::uint32_t> index(32, 7);
    const struct {
        std::uint8_t* picture; // where the buffer starts
        std::int32_t x, y;     // the span's start: 12 pixels outside the buffer
        std::uint32_t outFrom; // its masked-out pixels, from here on (or up to here)
    } cases[] = {
        {region + page + inside - PC_FRAME_BYTES, 300, 0, 20}, // the last row, past its end
        {region + page, -12, 199, 12},                         // the first row, before its start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        BackBuffer = c.picture;
        std::memset(BackBuffer, 0, PC_FRAME_BYTES);
        for (std::uint32_t i = 0; i < 32; ++i) {
            mask[i] = (c.x > 0) == (i < c.outFrom);
        }
        vgaPutRgbSpan(nullptr, 32, c.x, c.y, red.data(), green.data(), blue.data(), alpha.data(),
                      mask.data());
        vgaPutIndexSpan(nullptr, 32, c.x, c.y, index.data(), mask.data());
        const std::uint8_t* row = BackBuffer + (199 - c.y) * 320;
        EXPECT_EQ(std::count(row, row + 320, 7), 20);
    }
    BackBuffer = picture.data();
    munmap(region, inside + 2 * page);
}

TEST_F(SpanTest, MaskedOutPixelsAreNeitherWrittenNorAllocated) {
    // The span runs past the right edge; its outside pixels are masked out.
    const std::uint8_t red[4] = {40, 80, 120, 160};
    const std::uint8_t green[4] = {0, 0, 0, 0};
    const std::uint8_t blue[4] = {4, 4, 4, 4};
    const std::uint8_t alpha[4] = {};
    const std::uint8_t mask[4] = {0, 1, 0, 0};
    // The span covers columns 317 to 320, and column 320 of the top row would be offset 320, the
    // start of the next memory row. The one masked-in pixel, (80, 0, 4), reduces to levels 20, 0,
    // 1 and takes entry 1.
    vgaPutRgbSpan(nullptr, 4, 317, 199, red, green, blue, alpha, mask);
    EXPECT_EQ(pixel(317, 199), 0);
    EXPECT_EQ(pixel(318, 199), 1);
    EXPECT_EQ(pixel(319, 199), 0);
    EXPECT_EQ(picture[320], 0); // where column 320 would spill over
    EXPECT_EQ(vgaNextPaletteIndex, 2);
    EXPECT_EQ(dacEntry(1), (std::array<int, 3>{20, 0, 1}));

    // Scattered pixels: a masked-out one may lie anywhere, even below the picture.
    const std::int32_t xs[3] = {5, 6, -40};
    // The masked-out points (6, -3) and (-40, 400) would fall in memory rows 202 and -201, so the
    // writer must test the mask before it touches the address.
    const std::int32_t ys[3] = {5, -3, 400};
    const std::uint8_t someMask[3] = {1, 0, 0};
    vgaPutRgbPixels(nullptr, 3, xs, ys, red, green, blue, alpha, someMask);
    EXPECT_EQ(pixel(5, 5), 2);
    EXPECT_EQ(vgaNextPaletteIndex, 3);
    // Two pixels in all: (318, 199) from the span and (5, 5) from the scattered call.
    EXPECT_EQ(std::count_if(picture.begin(), picture.end(), [](std::uint8_t p) { return p; }), 2);
}

TEST_F(SpanTest, FlatRgbWritersAllocateOnceEvenWithNothingToWrite) {
    const std::uint8_t none[1] = {0};
    context.drawRed = 100;
    context.drawGreen = 150;
    context.drawBlue = 200;
    // The drawing colour is allocated before any pixel is looked at, so even a count of 0 takes
    // entry 1: 100, 150, 200 reduce to levels 25, 37, 50.
    vgaPutFlatRgbSpan(nullptr, 0, 0, 0, none);
    EXPECT_EQ(context.drawIndex, 1u);
    EXPECT_EQ(dacEntry(1), (std::array<int, 3>{25, 37, 50}));

    const std::int32_t xs[1] = {0};
    const std::int32_t ys[1] = {0};
    // A changed colour makes the second allocation visible as entry 2, although the mask lets no
    // pixel through.
    context.drawRed = 4;
    vgaPutFlatRgbPixels(nullptr, 1, xs, ys, none);
    EXPECT_EQ(context.drawIndex, 2u);
    EXPECT_EQ(dacEntry(2), (std::array<int, 3>{1, 37, 50}));
    EXPECT_EQ(pixel(0, 0), 0);
}

TEST_F(SpanTest, FlatRgbWritersUseTheDrawingColour) {
    vgaSetDrawColor(nullptr, 8, 8, 8, 0);
    vgaSetDrawColor(nullptr, 252, 0, 0, 0);
    const std::uint8_t mask[3] = {1, 0, 1};
    // The two calls above took entries 1 and 2, and the flat writer uses the later one.
    vgaPutFlatRgbSpan(nullptr, 3, 100, 20, mask);
    EXPECT_EQ(pixel(100, 20), 2);
    EXPECT_EQ(pixel(101, 20), 0);
    EXPECT_EQ(pixel(102, 20), 2);

    // A per-pixel writer leaves its last colour as the drawing colour.
    const std::uint8_t red[2] = {8, 0};
    const std::uint8_t green[2] = {8, 0};
    const std::uint8_t blue[2] = {8, 4};
    const std::uint8_t alpha[2] = {};
    const std::uint8_t first[2] = {1, 0};
    // The masked-in (8, 8, 8) is found again as entry 1 and becomes the drawing colour. The
    // masked-out (0, 0, 4) takes no entry, which is why the next palette index is still 3 at the
    // end.
    vgaPutRgbSpan(nullptr, 2, 0, 0, red, green, blue, alpha, first);
    const std::int32_t xs[2] = {7, 8};
    const std::int32_t ys[2] = {9, 9};
    vgaPutFlatRgbPixels(nullptr, 2, xs, ys, mask);
    EXPECT_EQ(pixel(7, 9), 1);
    EXPECT_EQ(pixel(8, 9), 0);
    EXPECT_EQ(vgaNextPaletteIndex, 3);
}

TEST_F(SpanTest, IndexWritersKeepAllBitsInDrawIndexAndTheLowByteInPixels) {
    const std::uint8_t all[1] = {1};
    const std::uint32_t wide[1] = {257};
    // 257 is stored as 1 in the picture, but drawIndex keeps the full value.
    vgaPutIndexSpan(nullptr, 1, 0, 0, wide, all);
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(context.drawIndex, 257u);

    // The last masked-in index carries over to the flat writers.
    vgaSetDrawIndex(nullptr, 5);
    const std::uint32_t indices[3] = {9, 4, 3};
    const std::uint8_t mask[3] = {1, 0, 0};
    // The 9 comes from the last pixel the mask lets through, not from the last element of the
    // array, and it replaces the 5 set just before.
    vgaPutIndexSpan(nullptr, 3, 10, 10, indices, mask);
    EXPECT_EQ(context.drawIndex, 9u);
    const std::uint8_t flatMask[2] = {1, 1};
    vgaPutFlatIndexSpan(nullptr, 2, 20, 10, flatMask);
    EXPECT_EQ(pixel(20, 10), 9);
    EXPECT_EQ(pixel(21, 10), 9);
    EXPECT_EQ(pixel(11, 10), 0);

    // No pixel written: drawIndex stays.
    const std::uint8_t nothing[3] = {0, 0, 0};
    const std::int32_t xs[3] = {1, 2, 3};
    const std::int32_t ys[3] = {1, 1, 1};
    vgaPutIndexPixels(nullptr, 3, xs, ys, indices, nothing);
    EXPECT_EQ(context.drawIndex, 9u);

    // 300 - 256 = 44 reaches the pixel; the flat writer cuts the value down as it stores it and
    // leaves drawIndex at 300.
    vgaSetIndex(300);
    vgaPutFlatIndexPixels(nullptr, 3, xs, ys, mask);
    EXPECT_EQ(pixel(1, 1), 44);
    EXPECT_EQ(pixel(2, 1), 0);
    EXPECT_EQ(context.drawIndex, 300u);
}

// Long spans whose sixteen-pixel blocks are all masked out, all masked in with one colour, all
// masked in with a colour changing, or partly masked, and a short tail, against the writers'
// rule applied pixel by pixel: the same pixels, palette, allocator state and drawing colour.
TEST_F(SpanTest, LongSpansMatchThePixelByPixelRule) {
    constexpr std::uint32_t N = 7 * 16 + 5;
    std::vector<std::uint8_t> red(N), green(N), blue(N), alpha(N), mask(N);
    std::vector<std::uint32_t> index(N);
    for (std::uint32_t i = 0; i < N; ++i) {
        const std::uint32_t block = i / 16;
        // Blocks 1 and 2 repeat one colour (raw bytes differing below a level); block 3 changes
        // colour in its middle; blocks 4 and 6 are partly masked, 6 with colours in pairs, so
        // that a masked-out pixel may have the colour of the next one and not of the one before.
        const int level = block == 3 && i % 16 >= 9 ? 30
                          : block <= 2              ? 20
                          : block == 6              ? 10 + i / 2 % 3
                                                    : 10 + i % 3;
        red[i] = static_cast<std::uint8_t>(level * 4 + i % 4);
        green[i] = static_cast<std::uint8_t>(200 + i % 4);
        blue[i] = static_cast<std::uint8_t>(block == 5 ? i : 8);
        mask[i] = block == 0 ? 0 : block == 4 || block == 6 ? (i % 5 != 0) : 1;
        index[i] = 250 + i;
    }
    struct Result {
        std::array<std::uint8_t, PC_FRAME_BYTES> picture;
        std::vector<std::array<int, 3>> dac;
        std::uint16_t next;
        std::array<std::uint8_t, 3> last;
        VgaContext context;
    };
    auto run = [&](bool reference, bool withMask) {
        pc::resetMachine();
        resetDriverGlobals();
        BackBuffer = picture.data();
        makeCurrent(context);
        picture.fill(0);
        context = VgaContext{nullptr, nullptr, nullptr, 1, 255, 255, 255, 320, 200};
        for (int pass = 0; pass < 2; ++pass) {
            // Between the passes drawIndex changes: a span starting on the last colour writes it.
            vgaSetDrawIndex(nullptr, 77);
            const std::int32_t y = 10 + pass;
            const std::uint8_t* m = withMask ? mask.data() : nullptr;
            if (!reference) {
                vgaPutRgbSpan(nullptr, N, 3, y, red.data(), green.data(), blue.data(), alpha.data(),
                              m);
                continue;
            }
            for (std::uint32_t i = 0; i < N; ++i) {
                if (m == nullptr || m[i] != 0) {
                    vgaAllocColor(red[i], green[i], blue[i]);
                    picture[(199 - y) * 320 + 3 + i] = static_cast<std::uint8_t>(context.drawIndex);
                }
            }
        }
        Result result{picture,
                      {},
                      vgaNextPaletteIndex,
                      {vgaLastColor[0], vgaLastColor[1], vgaLastColor[2]},
                      context};
        for (int e = 0; e < 256; ++e) {
            result.dac.push_back(dacEntry(e));
        }
        return result;
    };
    for (bool withMask : {true, false}) {
        const Result expected = run(true, withMask);
        const Result got = run(false, withMask);
        EXPECT_EQ(got.picture, expected.picture) << "mask " << withMask;
        EXPECT_EQ(got.dac, expected.dac) << "mask " << withMask;
        EXPECT_EQ(got.next, expected.next) << "mask " << withMask;
        EXPECT_EQ(got.last, expected.last) << "mask " << withMask;
        EXPECT_EQ(got.context.drawIndex, expected.context.drawIndex) << "mask " << withMask;
        EXPECT_EQ(got.context.drawRed, expected.context.drawRed) << "mask " << withMask;
        EXPECT_EQ(got.context.drawGreen, expected.context.drawGreen) << "mask " << withMask;
        EXPECT_EQ(got.context.drawBlue, expected.context.drawBlue) << "mask " << withMask;
    }

    // The index writer over the same blocks: each masked-in pixel its index's low byte, the last
    // one's index in drawIndex.
    picture.fill(0);
    vgaPutIndexSpan(nullptr, N, 3, 20, index.data(), mask.data());
    std::uint32_t lastIndex = 0;
    for (std::uint32_t i = 0; i < N; ++i) {
        const std::uint8_t expected = mask[i] != 0 ? static_cast<std::uint8_t>(index[i]) : 0;
        ASSERT_EQ(pixel(3 + static_cast<int>(i), 20), expected) << "pixel " << i;
        lastIndex = mask[i] != 0 ? index[i] : lastIndex;
    }
    EXPECT_EQ(context.drawIndex, lastIndex);
}

TEST_F(SpanTest, IndexReadersGiveOneAndRgbReadersLeaveTheArrays) {
    // Filled with 7 so that the 1 the index readers give cannot have come from the picture.
    std::fill(picture.begin(), picture.end(), 7);
    std::uint32_t indices[3] = {0, 0, 0};
    vgaGetIndexSpan(nullptr, 3, 4, 5, indices);
    EXPECT_EQ(std::vector<std::uint32_t>(indices, indices + 3),
              (std::vector<std::uint32_t>{1, 1, 1}));

    const std::int32_t xs[2] = {1, 2};
    const std::int32_t ys[2] = {3, 4};
    // The first point is masked out and still reads 1: the mask plays no part in reading indices.
    const std::uint8_t mask[2] = {0, 1};
    std::uint32_t scattered[2] = {0, 0};
    vgaGetIndexPixels(nullptr, 2, xs, ys, scattered, mask);
    EXPECT_EQ(scattered[0], 1u);
    EXPECT_EQ(scattered[1], 1u);

    // Eight different values, so a write to any element or a swap between arrays would show.
    std::uint8_t red[2] = {11, 12}, green[2] = {13, 14}, blue[2] = {15, 16}, alpha[2] = {17, 18};
    vgaGetRgbSpan(nullptr, 2, 0, 0, red, green, blue, alpha);
    vgaGetRgbPixels(nullptr, 2, xs, ys, red, green, blue, alpha, mask);
    EXPECT_EQ(std::vector<std::uint8_t>(
                  {red[0], red[1], green[0], green[1], blue[0], blue[1], alpha[0], alpha[1]}),
              (std::vector<std::uint8_t>{11, 12, 13, 14, 15, 16, 17, 18}));
    // Peeking gives 1 as well, although the pixel holds 7.
    EXPECT_EQ(vgaPeekPixel(0, 0), 1);
}

} // namespace
