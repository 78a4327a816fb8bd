// The palette view beside the window's screen: the DAC's entries, the ones in use marked, shown
// and hidden with F11, in the F12 screenshot's second file while shown.
#include "host/display/palette_view.h"
#include "tests/e2e/window_session.h"
#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <png.h>

#include <bitset>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using ripplex::WindowPicture;

bool readRgbPng(const std::string& path, WindowPicture& picture) {
    return ::readRgbPng(path, picture.width, picture.height, picture.rgb);
}

std::uint32_t pixelAt(const WindowPicture& picture, int x, int y) {
    const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
    return 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

class WindowPaletteView : public ripplex::WindowSession {};

TEST_F(WindowPaletteView, ShowsTheDacMarksTheEntriesInUseAndHidesWithoutATrace) {
    // The animation paused at its 40th pass: the screen and the DAC stay as they are. The
    // headless capture of the same pass gives both.
    ripplex::RunResult headless = ripplex::runRipplex({}, "+40 space +3 esc");
    IndexedPng paused;
    std::string why;
    ASSERT_TRUE(readIndexedPng(headless.capture, paused, why)) << why;
    std::vector<std::uint8_t> expected;
    std::bitset<256> used;
    for (std::uint8_t index : paused.indices) {
        expected.insert(expected.end(), &paused.palette[index * 3], &paused.palette[index * 3 + 3]);
        used.set(index);
    }
    ASSERT_GT(used.count(), 1u);
    ASSERT_LT(used.count(), 256u);

    start({}, {"RIPPLEX_KEYS=+40 space"});
    const WindowPicture plain = lookUntil([&](const WindowPicture& picture) {
        return ripplex::screenDifferences(picture, picture.width, expected) == 0;
    });
    ASSERT_FALSE(plain.rgb.empty());
    ASSERT_EQ(ripplex::screenDifferences(plain, plain.width, expected), 0);

    type("F11");
    // Grown, the view drawn (its first cell's ring is there) and holding still.
    WindowPicture before;
    const WindowPicture shown = lookUntil([&](const WindowPicture& picture) {
        bool drawn = false;
        if (picture.width > plain.width) {
            const host::ViewPlace place = host::placePaletteView(picture.width, picture.height);
            const host::ViewRect cell = host::paletteCell(0);
            const std::uint32_t ring =
                pixelAt(picture, place.x + cell.x * place.scale, place.y + cell.y * place.scale);
            drawn = ring == host::PALETTE_RING_USED || ring == host::PALETTE_RING_UNUSED;
        }
        const bool still = drawn && picture.width == before.width && picture.rgb == before.rgb;
        before = picture;
        return still;
    });
    ASSERT_FALSE(shown.rgb.empty());
    ASSERT_GT(shown.width, plain.width) << "the window did not grow";
    EXPECT_EQ(shown.height, plain.height);
    const host::ViewPlace place = host::placePaletteView(shown.width, shown.height);
    EXPECT_EQ(place.x, plain.width); // the view takes exactly the room the window grew by
    EXPECT_EQ(ripplex::screenDifferences(shown, place.x, expected), 0); // the screen as it was

    int wrongSwatches = 0, wrongMarks = 0;
    for (int index = 0; index < 256; ++index) {
        const std::uint32_t colour = 0xFF000000u | std::uint32_t{paused.palette[index * 3]} << 16 |
                                     std::uint32_t{paused.palette[index * 3 + 1]} << 8 |
                                     paused.palette[index * 3 + 2];
        const host::ViewRect swatch = host::paletteSwatchPlain(index);
        bool swatchRight = true;
        for (int y = swatch.y * place.scale; y < (swatch.y + swatch.height) * place.scale; ++y) {
            for (int x = swatch.x * place.scale; x < (swatch.x + swatch.width) * place.scale; ++x) {
                swatchRight = swatchRight && pixelAt(shown, place.x + x, place.y + y) == colour;
            }
        }
        wrongSwatches += !swatchRight;
        const host::ViewRect cell = host::paletteCell(index);
        const std::uint32_t ring =
            pixelAt(shown, place.x + cell.x * place.scale, place.y + (cell.y + 8) * place.scale);
        wrongMarks +=
            ring != (used.test(index) ? host::PALETTE_RING_USED : host::PALETTE_RING_UNUSED);
    }
    EXPECT_EQ(wrongSwatches, 0);
    EXPECT_EQ(wrongMarks, 0);

    // F12 while the view is shown: the screen alone, and the window as displayed.
    type("F12");
    WindowPicture view;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!readRgbPng(folder + "/ripplex-0001-view.png", view) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(view.width, shown.width);
    EXPECT_EQ(view.height, shown.height);
    EXPECT_TRUE(view.rgb == shown.rgb) << "the view's file is not the window as displayed";
    IndexedPng screenshot;
    ASSERT_TRUE(readIndexedPng(folder + "/ripplex-0001.png", screenshot, why)) << why;
    EXPECT_TRUE(screenshot.indices == paused.indices);

    type("F11");
    const WindowPicture hidden = lookUntil([&](const WindowPicture& picture) {
        return picture.width == plain.width && picture.rgb == plain.rgb;
    });
    ASSERT_FALSE(hidden.rgb.empty());
    EXPECT_EQ(hidden.width, plain.width) << "the window did not shrink back";
    EXPECT_TRUE(hidden.rgb == plain.rgb) << "hiding the view left the window changed";

    type("Escape");
    std::optional<int> status = awaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(ripplex::readWhole(folder + "/stderr.txt"), "ripplex: screenshot " + folder +
                                                              "/ripplex-0001.png and " + folder +
                                                              "/ripplex-0001-view.png\n");
}

// On a screen too narrow for the window and the view side by side, the window grows only to the
// screen's edge and the view takes the rest of its room from the picture.
class WindowPaletteViewSmallScreen : public ripplex::WindowSession {
  public:
    WindowPaletteViewSmallScreen() { screen = "1280x1024x24"; }
};

TEST_F(WindowPaletteViewSmallScreen, TheWindowNeverGrowsPastTheScreen) {
    start({}, {"RIPPLEX_KEYS=+5 space"});
    const WindowPicture plain = lookUntil([](const WindowPicture&) { return true; });
    ASSERT_EQ(plain.width, 960); // three times the screen
    type("F11");
    const WindowPicture shown =
        lookUntil([&](const WindowPicture& picture) { return picture.width != plain.width; });
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(xvfb->x(), window, &attributes));
    EXPECT_GT(shown.width, plain.width) << "the window did not grow";
    EXPECT_GE(attributes.x, 0);
    EXPECT_LE(attributes.x + attributes.width, 1280);
    // The view is drawn whole within the window.
    const host::ViewPlace place = host::placePaletteView(shown.width, shown.height);
    EXPECT_GE(place.x, 0);
    EXPECT_LE(place.x + host::PALETTE_VIEW_WIDTH * place.scale, shown.width);
    type("F8"); // the second key hides it again
    const WindowPicture hidden =
        lookUntil([&](const WindowPicture& picture) { return picture.width == plain.width; });
    EXPECT_EQ(hidden.width, plain.width);
}

} // namespace

// The view's screenshot takes a number whose two names are both free: an existing file or a
// link named as a view's is neither replaced nor followed.
TEST_F(WindowPaletteView, TheViewsScreenshotNeverReplacesAFileOrFollowsALink) {
    start({}, {"RIPPLEX_KEYS=+10 space"});
    std::ofstream(folder + "/ripplex-0001-view.png") << "mine";
    std::ofstream(folder + "/note.txt") << "text";
    ASSERT_EQ(symlink("note.txt", (folder + "/ripplex-0002-view.png").c_str()), 0);
    const WindowPicture plain = lookUntil([](const WindowPicture& p) { return !p.rgb.empty(); });
    ASSERT_FALSE(plain.rgb.empty());
    type("F11");
    const WindowPicture grown =
        lookUntil([&](const WindowPicture& p) { return p.width > plain.width; });
    ASSERT_GT(grown.width, plain.width);
    type("F12");
    WindowPicture view;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!readRgbPng(folder + "/ripplex-0003-view.png", view) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    type("Escape");
    ASSERT_TRUE(awaitExit().has_value());
    EXPECT_EQ(ripplex::readWhole(folder + "/stderr.txt"), "ripplex: screenshot " + folder +
                                                              "/ripplex-0003.png and " + folder +
                                                              "/ripplex-0003-view.png\n");
    EXPECT_TRUE(ripplex::readWhole(folder + "/ripplex-0001-view.png") == "mine") << "replaced";
    EXPECT_TRUE(ripplex::readWhole(folder + "/note.txt") == "text") << "written through the link";
    struct stat info;
    ASSERT_EQ(lstat((folder + "/ripplex-0002-view.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    for (const char* name : {"ripplex-0001.png", "ripplex-0002.png"}) {
        EXPECT_NE(access((folder + "/" + name).c_str(), F_OK), 0) << name << " taken alone";
    }
    EXPECT_GT(view.width, plain.width);
}

// In a window shorter than the view (320x240) the window grows to the view's height as well, so
// the view is whole, its counts and last row in sight; hidden, the window is as it was.
TEST_F(WindowPaletteView, ASmallWindowGrowsToHoldTheWholeView) {
    start({}, {"RIPPLEX_KEYS=+10 space"});
    ASSERT_EQ(xdotool({"windowsize", std::to_string(window), "320", "240"}), 0);
    const WindowPicture small =
        lookUntil([](const WindowPicture& p) { return p.width == 320 && p.height == 240; });
    ASSERT_EQ(std::make_pair(small.width, small.height), std::make_pair(320, 240));
    type("F11");
    auto ringAt = [](const WindowPicture& p, int index) {
        const host::ViewPlace place = host::placePaletteView(p.width, p.height);
        const host::ViewRect cell = host::paletteCell(index);
        const int x = place.x + cell.x * place.scale, y = place.y + cell.y * place.scale;
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) {
            return 0u;
        }
        return pixelAt(p, x, y);
    };
    auto drawn = [&](const WindowPicture& p, int index) {
        const std::uint32_t ring = ringAt(p, index);
        return ring == host::PALETTE_RING_USED || ring == host::PALETTE_RING_UNUSED;
    };
    const WindowPicture shown = lookUntil(
        [&](const WindowPicture& p) { return p.width > 320 && drawn(p, 0) && drawn(p, 255); });
    EXPECT_GE(shown.height, host::PALETTE_VIEW_HEIGHT);
    const host::ViewPlace place = host::placePaletteView(shown.width, shown.height);
    EXPECT_GE(place.y, 0);
    EXPECT_LE(place.y + host::PALETTE_VIEW_HEIGHT * place.scale, shown.height);
    EXPECT_TRUE(drawn(shown, 0) && drawn(shown, 255)) << "the view is cut off";
    type("F11");
    const WindowPicture hidden =
        lookUntil([](const WindowPicture& p) { return p.width == 320 && p.height == 240; });
    EXPECT_EQ(std::make_pair(hidden.width, hidden.height), std::make_pair(320, 240));
    type("Escape");
    EXPECT_EQ(awaitExit(), std::optional<int>(1));
}
