// OpenGL drawing through the binding into the real driver: what the library drew reaches mode
// 13h frame memory and the DAC at the next colour clear, and only then.
#include "tests/vgadriver/live_driver_fixture.h"

#include "vgadriver/mesa/mesa_binding.h"
#include "vgadriver/vga.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

class DriverBindingTest : public LiveDriverTest {
  protected:
    DriverBindingTest() : LiveDriverTest(32768) {}

    static bool screenIs(std::uint8_t value) {
        return std::all_of(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES,
                           [value](std::uint8_t b) { return b == value; });
    }

    // The library's own picture, read back before a clear: RGBA floats, row 0 at the bottom.
    static std::vector<float> libraryPicture() {
        std::vector<float> pixels(320 * 200 * 4);
        glReadPixels(0, 0, 320, 200, GL_RGBA, GL_FLOAT, pixels.data());
        return pixels;
    }

    // After the clear, every pixel the library drew shows the palette entry of its colour as
    // the writers receive it (times 255, truncated) reduced to DAC levels; every other pixel,
    // and every black one, is index 0. Gives the number of drawn pixels.
    static int expectScreenShows(const std::vector<float>& picture) {
        int drawn = 0;
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const float* p = &picture[(y * 320 + x) * 4];
                const std::uint8_t index = screen(x, y);
                if (p[3] < 0.0f) {
                    wrong += index != 0;
                    continue;
                }
                ++drawn;
                const std::array<int, 3> levels = {static_cast<std::uint8_t>(p[0] * 255.0f) >> 2,
                                                   static_cast<std::uint8_t>(p[1] * 255.0f) >> 2,
                                                   static_cast<std::uint8_t>(p[2] * 255.0f) >> 2};
                if (levels == std::array<int, 3>{0, 0, 0}) {
                    wrong += index != 0;
                } else {
                    wrong += index == 0 || dacEntry(index) != levels;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        return drawn;
    }

    // Every colour unassigned and the palette empty again, so that a scene's colours all get
    // entries of their own.
    static void emptyPalette() { vgaResetAllocator(); }
};

TEST_F(DriverBindingTest, TheFirstClearAndASecondClearInARowPresentZeros) {
    std::fill(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES, 9);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(screenIs(0));

    glColor3f(1.0f, 1.0f, 0.0f);
    glRectf(0.0f, 0.0f, 320.0f, 200.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(screenIs(1));
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(screenIs(0));
}

TEST_F(DriverBindingTest, PrimitivesLandInFrameMemoryWithTheirColoursAtTheNextClear) {
    const struct {
        const char* name;
        std::function<void()> draw;
        int minimumDrawn;
    } scenes[] = {
        {"flat triangle",
         [] {
             glShadeModel(GL_FLAT);
             glBegin(GL_TRIANGLES);
             glColor3f(0.0f, 0.0f, 1.0f);
             glVertex2f(10.0f, 10.0f);
             glVertex2f(110.0f, 10.0f);
             glColor3f(1.0f, 0.0f, 0.0f); // the provoking vertex
             glVertex2f(10.0f, 60.0f);
             glEnd();
         },
         2400},
        {"smooth triangle",
         [] {
             glShadeModel(GL_SMOOTH);
             glBegin(GL_TRIANGLES);
             glColor3f(1.0f, 0.0f, 0.0f);
             glVertex2f(200.0f, 20.0f);
             glColor3f(0.0f, 1.0f, 0.0f);
             glVertex2f(300.0f, 20.0f);
             glColor3f(1.0f, 0.0f, 0.0f);
             glVertex2f(250.0f, 60.0f);
             glEnd();
         },
         1900},
        {"quad strip",
         [] {
             glShadeModel(GL_FLAT);
             glBegin(GL_QUAD_STRIP);
             for (int i = 0; i <= 6; ++i) {
                 glColor3f(i % 2 ? 1.0f : 0.2f, i % 2 ? 0.2f : 1.0f, 0.0f);
                 glVertex2f(40.0f + 20.0f * i, 100.0f);
                 glVertex2f(40.0f + 20.0f * i, 140.0f);
             }
             glEnd();
         },
         4700},
        {"points and lines",
         [] {
             glBegin(GL_POINTS);
             glColor3f(1.0f, 1.0f, 1.0f);
             glVertex2f(0.5f, 0.5f);
             glVertex2f(319.5f, 199.5f);
             glEnd();
             glBegin(GL_LINES);
             glColor3f(0.5f, 0.25f, 1.0f);
             glVertex2f(5.5f, 190.5f);
             glVertex2f(305.5f, 190.5f);
             glEnd();
         },
         302},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        glClear(GL_COLOR_BUFFER_BIT);
        emptyPalette();
        scene.draw();
        const std::vector<float> picture = libraryPicture();
        EXPECT_TRUE(screenIs(0)); // nothing shows before the clear
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_GE(expectScreenShows(picture), scene.minimumDrawn);
        EXPECT_LT(vgaNextPaletteIndex, 256); // every colour got its own entry
    }
    // Spot checks of the row flip and the palette, bottom row first.
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex2f(3.5f, 0.5f);
    glEnd();
    glClear(GL_COLOR_BUFFER_BIT);
    const std::uint8_t red = pcFrameMemory()[199 * 320 + 3];
    EXPECT_NE(red, 0);
    EXPECT_EQ(dacEntry(red), (std::array<int, 3>{63, 0, 0}));
}

TEST_F(DriverBindingTest, AScissoredClearPresentsAndEmptiesTheWholePicture) {
    glColor3f(0.0f, 1.0f, 0.0f);
    glRectf(0.0f, 0.0f, 320.0f, 200.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(100, 50, 20, 10);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(screenIs(1));
    EXPECT_EQ(dacEntry(1), (std::array<int, 3>{0, 63, 0}));
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(screenIs(0));
}

TEST_F(DriverBindingTest, AWhiteClearColourLeavesUndrawnPixelsAtIndexZero) {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_POINTS);
    glVertex2f(7.5f, 7.5f);
    glEnd();
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(std::count(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES, 0), 63999);
    EXPECT_EQ(screen(7, 7), 1);
    EXPECT_EQ(vgaNextPaletteIndex, 2); // white never took an entry
}

TEST_F(DriverBindingTest, ShowFrameShowsNothingTheNextClearShowsTheDrawing) {
    glColor3f(1.0f, 0.0f, 1.0f);
    glRectf(10.0f, 10.0f, 20.0f, 20.0f);
    glFlush();
    vgaShowFrame();
    EXPECT_TRUE(screenIs(0));
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(std::count(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES, 1), 100);
    EXPECT_EQ(screen(15, 15), 1);
}

} // namespace
