// The browser display in a real headless Chromium: the canvas's pixels, the picture as the page
// shows it enlarged, keys typed in the page, F11's palette view, F12's download, and Esc.
#include "host/display/palette_view.h"
#include "host/help.h"
#include "tests/e2e/browser_session.h"
#include "tests/e2e/chromium.h"
#include "tests/e2e/ci_environment.h"
#include "tests/e2e/window_session.h"

#include <png.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The canvas's 320x200 pixels as red, green, blue, read back in the page.
constexpr const char* CANVAS_PIXELS = R"((() => {
  const d = document.getElementById("screen").getContext("2d").getImageData(0, 0, 320, 200).data;
  let s = "";
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return btoa(s);
})())";

// An RGB picture from PNG bytes (Chromium's screenshots).
bool decodeRgb(const std::vector<std::uint8_t>& bytes, ripplex::WindowPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

class BrowserPage : public ripplex::BrowserSession {
  protected:
    // Starts Chromium on a page of width x height showing the program's URL.
    void open(int width = 1280, int height = 960) {
        if (!std::filesystem::exists(ripplex::CHROMIUM)) {
            toolUnavailable("no /usr/bin/chromium here");
            return;
        }
        chromium = std::make_unique<ripplex::Chromium>(folder + "/chromium", width, height);
        if (!chromium->running()) {
            toolUnavailable("Chromium cannot be started here");
            return;
        }
        chromium->navigate(url);
    }

    std::vector<std::uint8_t> canvas() {
        std::optional<std::string> data = chromium->evaluate(CANVAS_PIXELS);
        return data ? ripplex::base64Decoded(*data) : std::vector<std::uint8_t>{};
    }

    // Waits until the canvas holds expected; whether it did.
    bool awaitCanvas(const std::vector<std::uint8_t>& expected) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (canvas() == expected) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The differing screen pixels of the page's screenshot, each looked at in its centre in
    // the largest 4:3 area of the page, as for the window.
    int shownDifferences(const std::vector<std::uint8_t>& expected) {
        ripplex::WindowPicture shown;
        if (!decodeRgb(chromium->screenshot(), shown)) {
            return -1;
        }
        return ripplex::screenDifferences(shown, shown.width, expected);
    }

    std::optional<std::string> status() {
        return chromium->evaluate("document.getElementById('status').textContent");
    }

    // Waits until the page's title is title; whether it was.
    bool awaitTitle(const std::string& title) {
        for (int i = 0; i < 100; ++i) {
            if (chromium->evaluate("document.title") == title) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::unique_ptr<ripplex::Chromium> chromium;
};

TEST_F(BrowserPage, ShowsTheExactPictureTakesKeysDownloadsScreenshotsAndEndsWithEsc) {
    std::string pausedPng;
    const auto paused = ripplex::headlessPicture("+3 space +20 esc", &pausedPng);
    const auto unlit = ripplex::headlessPicture("+3 space +20 l +20 esc");
    ASSERT_NE(paused, unlit);

    start("+3 space");
    open();
    if (IsSkipped() || HasFailure()) {
        return;
    }
    ASSERT_TRUE(awaitCanvas(paused)) << "the canvas never held the paused picture";
    // Enlarged in the page as the window is: 4:3, the largest that fits, sharp pixels.
    EXPECT_EQ(shownDifferences(paused), 0);

    // The host's notice as the window's title has it.
    EXPECT_TRUE(awaitTitle("Ripplex: paused")) << chromium->evaluate("document.title").value_or("");

    // F12 downloads the screenshot the window would write: the same bytes as the capture of
    // the same picture, under a numbered name, a new one each time.
    auto awaitDownload = [this](const std::string& name) {
        const std::string path = chromium->downloads() + "/" + name;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        return ripplex::readWhole(path);
    };
    chromium->press("F12", "F12", "", 123);
    EXPECT_TRUE(awaitDownload("ripplex-0001.png") == pausedPng) << "download differs from capture";
    EXPECT_TRUE(awaitTitle("Ripplex: ripplex-0001.png downloaded"));
    std::this_thread::sleep_for(300ms); // past the host's pause between screenshots
    chromium->press("F12", "F12", "", 123);
    EXPECT_TRUE(awaitDownload("ripplex-0002.png") == pausedPng);

    chromium->press("l", "KeyL", "l", 76); // lighting off, typed in the page
    EXPECT_TRUE(awaitCanvas(unlit)) << "the key typed in the page did not act as in the script";

    chromium->press("Escape", "Escape", "", 27);
    std::optional<int> exit = awaitExit();
    ASSERT_TRUE(exit.has_value()) << "Esc typed in the page did not end the program";
    EXPECT_EQ(*exit, 1);
    bool said = false;
    for (int i = 0; i < 100 && !said; ++i) {
        said = status() == "The program has ended.";
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(said) << "the page says: " << status().value_or("(nothing)");
    IndexedPng png;
    std::string why;
    ASSERT_TRUE(readIndexedPng(folder + "/browser.png", png, why)) << why;
    EXPECT_TRUE(ripplex::rgbOfPng(png) == unlit);
}

// Square pixels, whole multiples: a page of 1280x960 shows 320x200 four times over, every
// pixel a 4x4 block of its exact colour, and F11 puts the palette view beside it.
TEST_F(BrowserPage, IntegerScaleShowsWholeBlocksAndF11ThePaletteView) {
    std::string pausedPng;
    const auto paused = ripplex::headlessPicture("+3 space +20 esc", &pausedPng);

    start("+3 space", {"RIPPLEX_PIXELS=square", "RIPPLEX_SCALE=integer"});
    open(1280, 960);
    if (IsSkipped() || HasFailure()) {
        return;
    }
    ASSERT_TRUE(awaitCanvas(paused));
    ripplex::WindowPicture shown;
    ASSERT_TRUE(decodeRgb(chromium->screenshot(), shown));
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 960);
    int differing = 0;
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 1280; ++x) {
            const std::uint8_t* pixel = &shown.rgb[((80 + y) * 1280 + x) * 3];
            const std::uint8_t* wanted = &paused[((y / 4) * 320 + x / 4) * 3];
            differing += !std::equal(pixel, pixel + 3, wanted);
        }
    }
    EXPECT_EQ(differing, 0);

    // The palette view: every entry's swatch in the entry's colour as the capture has it.
    chromium->press("F11", "F11", "", 122);
    std::vector<std::uint8_t> view;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (view.empty() && std::chrono::steady_clock::now() < deadline) {
        std::optional<std::string> data = chromium->evaluate(R"((() => {
  const c = document.getElementById("palette");
  if (getComputedStyle(c).display === "none") return "";
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  if (d.every((v, i) => i % 4 === 3 || v === 0)) return "";
  let s = "";
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return btoa(s);
})())");
        if (data && !data->empty()) {
            view = ripplex::base64Decoded(*data);
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(view.size(), std::size_t{host::PALETTE_VIEW_WIDTH * host::PALETTE_VIEW_HEIGHT * 3});
    IndexedPng png;
    std::string why;
    const std::string pngPath = folder + "/paused.png";
    {
        std::ofstream out(pngPath, std::ios::binary);
        out << pausedPng;
    }
    ASSERT_TRUE(readIndexedPng(pngPath, png, why)) << why;
    int wrongSwatches = 0;
    for (int index = 0; index < 256; ++index) {
        const host::ViewRect swatch = host::paletteSwatchPlain(index);
        const int x = swatch.x + swatch.width / 2, y = swatch.y + swatch.height / 2;
        const std::uint8_t* pixel = &view[(y * host::PALETTE_VIEW_WIDTH + x) * 3];
        wrongSwatches += !std::equal(pixel, pixel + 3, &png.palette[index * 3]);
    }
    EXPECT_EQ(wrongSwatches, 0);
    // The view sits beside the screen, which keeps whole multiples in the rest.
    EXPECT_EQ(chromium->evaluate("String(document.getElementById('palette').getBoundingClientRect()"
                                 ".left >= document.getElementById('screen')"
                                 ".getBoundingClientRect().right)"),
              "true");
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

// A page wider than the picture shows, at its right, the keys --help gives (the screenshot's as
// the page's download) and the host's notice; one the picture fills shows neither over it.
TEST_F(BrowserPage, TheKeysItTakesStandBesideThePicture) {
    const auto paused = ripplex::headlessPicture("+3 space +20 esc");
    start("+3 space");
    open(1600, 900);
    if (IsSkipped() || HasFailure()) {
        return;
    }
    ASSERT_TRUE(awaitCanvas(paused));
    ASSERT_TRUE(awaitTitle("Ripplex: paused"));
    const std::size_t rows = host::programKeys().size() + host::hostKeys().size();
    EXPECT_EQ(chromium->evaluate("String(document.querySelectorAll('#keys dt').length)"),
              std::to_string(rows));
    EXPECT_EQ(chromium->evaluate("String(getComputedStyle(document.getElementById('side')).display"
                                 " === 'block' && document.getElementById('side')"
                                 ".getBoundingClientRect().left >= document.getElementById("
                                 "'screen').getBoundingClientRect().right)"),
              "true");
    const std::string text =
        chromium->evaluate("document.getElementById('side').textContent").value_or("");
    for (const char* expected : {"paused", "pause and resume", "download a screenshot", "F9 or F6",
                                 "start and stop a recording into the pictures folder"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
    EXPECT_EQ(shownDifferences(paused), 0); // the picture as large as without them

    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

} // namespace
