// The rasteriser threads chosen by the work of a frame.
#include "process/render_threads.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderThreadsChoice, NoneBelowTheLargeGridsThenTheMeasuredCountWithinTheProcessors) {
    struct Case {
        long long cells;
        long processors;
        int threads;
    };
    // The step lies at 280 x 280 = 78400 cells: 279 x 280 = 78120 still gives 0 threads. Above it
    // 16 processors give 4 threads, 3 give 2, and a single one gives none.
    const Case cases[] = {
        {10 * 10, 16, 0},  {279 * 280, 16, 0}, {280 * 280, 16, 4}, {480 * 480, 16, 4},
        {480 * 480, 3, 2}, {480 * 480, 1, 0},  {0, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cells) + " cells, " + std::to_string(c.processors) +
                     " processors");
        EXPECT_EQ(process::chooseRenderThreads(c.cells, c.processors), c.threads);
    }
}

} // namespace
