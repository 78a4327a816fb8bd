// What a colour-index context's colour clear hands the driver: each row with drawn pixels as one
// putIndexSpan from x = 0, always with the mask of its drawn pixels, the stored index rounded
// and masked to 8 bits, then the clear. No RGB writer runs.
#include "tests/vgadriver/binding_recorder.h"

#include <array>
#include <vector>

namespace {

struct IndexSpan {
    std::int32_t y;
    std::int32_t x;
    std::vector<std::uint32_t> index; // 0 where the mask is 0
    std::vector<std::uint8_t> mask;
};

std::vector<IndexSpan> indexSpans;

void keepIndexSpan(MesaContext*, std::uint32_t n, std::int32_t x, std::int32_t y,
                   const std::uint32_t index[], const std::uint8_t mask[]) {
    recorded().calls.push_back("putIndexSpan " + std::to_string(y));
    IndexSpan span{y, x, std::vector<std::uint32_t>(n), std::vector<std::uint8_t>(mask, mask + n)};
    for (std::uint32_t i = 0; i < n; ++i) {
        span.index[i] = mask[i] != 0 ? index[i] : 0;
    }
    indexSpans.push_back(std::move(span));
}

void drawIndexPoint(std::int32_t x, std::int32_t y, float index) {
    glIndexf(index);
    glBegin(GL_POINTS);
    glVertex2f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    glEnd();
}

using Calls = std::vector<std::string>;

TEST_F(BindingTest, AColourIndexClearFeedsEachDrawnRowToPutIndexSpanWithItsMask) {
    open(false);
    indexSpans.clear();
    mesaDriverOps(context)->putIndexSpan = keepIndexSpan;

    drawIndexPoint(3, 9, 7.4f);
    drawIndexPoint(0, 2, 300.0f);
    drawIndexPoint(31, 2, -1.0f);
    glIndexf(9.6f);
    glRectf(0.0f, 5.0f, 32.0f, 6.0f); // row 5 whole
    recorded().calls.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(recorded().calls,
              (Calls{"putIndexSpan 2", "putIndexSpan 5", "putIndexSpan 9", "clearBuffer all"}));
    ASSERT_EQ(indexSpans.size(), 3u);
    std::vector<std::uint32_t> row2(32, 0), row5(32, 10), row9(32, 0);
    row2[0] = 44;
    row2[31] = 255;
    row9[3] = 7;
    std::vector<std::uint8_t> mask2(32, 0), mask5(32, 1), mask9(32, 0);
    mask2[0] = mask2[31] = 1;
    mask9[3] = 1;
    const std::array<std::pair<std::vector<std::uint32_t>*, std::vector<std::uint8_t>*>, 3>
        expected = {{{&row2, &mask2}, {&row5, &mask5}, {&row9, &mask9}}};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE("row " + std::to_string(indexSpans[k].y));
        EXPECT_EQ(indexSpans[k].x, 0);
        EXPECT_EQ(indexSpans[k].index, *expected[k].first);
        std::vector<std::uint8_t> drawn(indexSpans[k].mask.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            drawn[i] = indexSpans[k].mask[i] != 0;
        }
        EXPECT_EQ(drawn, *expected[k].second);
    }

    // The clear left nothing drawn: the next one feeds nothing.
    recorded().calls.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(recorded().calls, (Calls{"clearBuffer all"}));
}

} // namespace
