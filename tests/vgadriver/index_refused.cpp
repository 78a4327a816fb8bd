// Lighting switches whose variant of the colour-index program the library refuses: reported
// once, and what is drawn under them leaves no index behind.
#include "tests/vgadriver/index_fixture.h"

#include "vgadriver/mesa/mesa_index.h"

#include <algorithm>
#include <string>

namespace {

bool refuseLit(std::uint32_t key) {
    return (key & MESA_KEY_LIT) != 0;
}

TEST_F(IndexDriverTest, ARefusedVariantIsReportedOnceAndDrawsNothing) {
    std::string output;
    pc::setOutputSink([&output](std::string_view text) { output += text; });
    mesaIndexRefuses = refuseLit;
    glEnable(GL_LIGHT0);
    const auto drawSeven = [] {
        glIndexi(7);
        drawQuad(0, 0, 10, 10, false, [](int) {});
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        glDisable(GL_LIGHTING);
        drawSeven();
        present();
        EXPECT_EQ(shownIndices(), (std::map<int, int>{{7, 100}}));

        glEnable(GL_LIGHTING);
        drawSeven();
        present();
        EXPECT_EQ(shownIndices(), (std::map<int, int>{}));
    }
    mesaIndexRefuses = nullptr;
    pc::setOutputSink({});
    EXPECT_EQ(output.rfind("Colour-index rendering unavailable: the vertex program failed: ", 0),
              0u)
        << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

} // namespace
