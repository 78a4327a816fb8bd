// The terminal display's sixel graphics in a real sixel terminal (xterm as a VT340 with 256
// colour registers, on a private X server): the picture in the xterm window is the headless
// capture, enlarged by a whole number; keys, F12 and Esc act; the terminal is restored.
#include "tests/e2e/ci_environment.h"
#include "tests/e2e/window_xvfb.h"
#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;

// Sixel colours are whole percentages of full intensity: a 6-bit DAC level comes back from
// the terminal at most 255 / 200 off, and rounding to 8 bits adds at most one more. Neighbouring
// levels are 4 apart, so within 2 each pixel still shows its own DAC level.
constexpr int SIXEL_PRECISION = 2;

// The headless capture as red, green, blue bytes, with its size.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Picture headlessPicture(const std::string& keys, const std::vector<std::string>& settings) {
    ripplex::RunResult run = ripplex::runRipplex({}, keys, settings);
    EXPECT_TRUE(run.finished);
    IndexedPng png;
    std::string why;
    EXPECT_TRUE(readIndexedPng(run.capture, png, why)) << why;
    Picture picture{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    for (std::uint8_t index : png.indices) {
        picture.rgb.insert(picture.rgb.end(), &png.palette[index * 3], &png.palette[index * 3 + 3]);
    }
    return picture;
}

// How the window shows the picture: where, at what scale, and how far its colours are off.
struct Shown {
    int scale = 0;  // 0: no picture of the expected shape
    int error = -1; // the largest difference of a colour component, 0 to 255
    std::string why;
};

// The picture is the part of the window that is not its background colour (the colour of the
// corner): it must be expected.width x expected.height times a whole number, each of its pixels
// the colour of the expected pixel it enlarges. The terminal's last row of cells (6x13 pixels
// within a border of 2) is the program's status row ("paused" while paused), not compared.
Shown compare(const std::vector<std::uint8_t>& window, int width, int height,
              const Picture& expected) {
    Shown shown;
    height = 2 + 13 * ((height - 4) / 13 - 1);
    auto at = [&](int x, int y) { return &window[(static_cast<std::size_t>(y) * width + x) * 3]; };
    const std::uint8_t* background = at(0, 0);
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (std::memcmp(at(x, y), background, 3) != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    const int shownWidth = right - left + 1, shownHeight = bottom - top + 1;
    if (right < 0 || shownWidth % expected.width != 0 ||
        shownWidth / expected.width * expected.height != shownHeight) {
        shown.why = "a picture of " + std::to_string(shownWidth) + "x" +
                    std::to_string(shownHeight) + " at " + std::to_string(left) + "," +
                    std::to_string(top);
        return shown;
    }
    shown.scale = shownWidth / expected.width;
    shown.error = 0;
    for (int y = 0; y < shownHeight; ++y) {
        for (int x = 0; x < shownWidth; ++x) {
            const std::uint8_t* got = at(left + x, top + y);
            const std::uint8_t* want =
                &expected.rgb[(static_cast<std::size_t>(y / shown.scale) * expected.width +
                               x / shown.scale) *
                              3];
            for (int c = 0; c < 3; ++c) {
                shown.error = std::max(shown.error, std::abs(got[c] - want[c]));
            }
        }
    }
    return shown;
}

class TerminalSixel : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ripplex-sixel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        xvfb = std::make_unique<ripplex::Xvfb>(folder);
    }
    void TearDown() override {
        if (xterm > 0) {
            ripplex::killAndReap(xterm);
        }
        xvfb.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // xterm running ripplex on the terminal display with the settings, between two readings
    // of the terminal's settings; false when the test cannot go on.
    bool start(const std::string& settings, const std::string& keys) {
        if (!xvfb->running()) {
            toolUnavailable("Xvfb cannot be started here");
            return false;
        }
        std::ofstream(folder + "/pane.sh")
            << "cd '" << folder << "'\nstty -g > before.txt\n"
            << "RIPPLEX_DISPLAY=terminal RIPPLEX_KEYS='" << keys << "' " << settings << " '"
            << RIPPLEX_BINARY << "'\necho $? > status.txt\nstty -g > after.txt\nsleep 60\n";
        xterm =
            ripplex::spawnProgram({"xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340",
                                   "-xrm", "XTerm*numColorRegisters: 256", "-geometry", "120x60",
                                   "-T", "ripplex-sixel", "-e", "sh", folder + "/pane.sh"},
                                  {"DISPLAY=" + xvfb->display()}, folder);
        window = xvfb->findWindow("ripplex-sixel", 10s);
        if (window == 0) {
            toolUnavailable("xterm cannot be started here");
            return false;
        }
        return true;
    }

    // Waits until the window shows the picture and holds it; the last comparison.
    Shown awaitPicture(const Picture& expected) {
        Shown shown;
        std::vector<std::uint8_t> before;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            int width = 0, height = 0;
            std::vector<std::uint8_t> now;
            if (xvfb->grab(window, width, height, now)) {
                shown = compare(now, width, height, expected);
                if (shown.scale > 0 && shown.error <= SIXEL_PRECISION && now == before) {
                    break;
                }
                before = std::move(now);
            }
            std::this_thread::sleep_for(200ms);
        }
        return shown;
    }

    void type(const char* key) {
        xvfb->focus(window);
        ASSERT_EQ(ripplex::runTool({"xdotool", "key", key}, {"DISPLAY=" + xvfb->display()},
                                   folder + "/xvfb"),
                  0);
    }

    std::optional<std::string> awaitFile(const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string text = ripplex::readWhole(folder + "/" + name);
            if (!text.empty()) {
                return text;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    std::string folder;
    std::unique_ptr<ripplex::Xvfb> xvfb;
    pid_t xterm = -1;
    Window window = 0;
};

struct Case {
    const char* settings;         // for the terminal display
    const char* headlessSettings; // for the same picture headless
};

// Sixel asked for, at 4:3; and chosen by the terminal's answer to the query, with square pixels.
const Case CASES[] = {
    {"RIPPLEX_TERMINAL=sixel RIPPLEX_ASPECT=1", "RIPPLEX_ASPECT=1"},
    {"RIPPLEX_PIXELS=square", "RIPPLEX_ASPECT=0"},
};

TEST_F(TerminalSixel, ThePictureIsTheCaptureInExactPixels) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.settings);
        const Picture paused = headlessPicture("+3 space +20 esc", {c.headlessSettings});
        const Picture unlit = headlessPicture("+3 space +20 l +20 esc", {c.headlessSettings});
        ASSERT_NE(paused.rgb, unlit.rgb);
        if (!start(c.settings, "+3 space")) {
            return;
        }
        Shown shown = awaitPicture(paused);
        EXPECT_GE(shown.scale, 2) << shown.why; // 120x60 cells of 6x13 pixels: twice
        EXPECT_LE(shown.error, SIXEL_PRECISION) << shown.why;

        // A smaller window: the picture placed again, once as large.
        ASSERT_EQ(ripplex::runTool({"xdotool", "windowsize", std::to_string(window), "500", "400"},
                                   {"DISPLAY=" + xvfb->display()}, folder + "/xvfb"),
                  0);
        shown = awaitPicture(paused);
        EXPECT_EQ(shown.scale, 1) << shown.why;
        EXPECT_LE(shown.error, SIXEL_PRECISION) << shown.why;

        type("F12"); // a screenshot of the picture shown
        ASSERT_TRUE(awaitFile("ripplex-0001.png").has_value());
        type("l");
        shown = awaitPicture(unlit);
        EXPECT_EQ(shown.scale, 1) << shown.why;
        EXPECT_LE(shown.error, SIXEL_PRECISION) << shown.why;

        type("Escape");
        std::optional<std::string> status = awaitFile("status.txt");
        ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
        EXPECT_EQ(*status, "1\n");
        ASSERT_TRUE(awaitFile("after.txt").has_value());
        EXPECT_EQ(ripplex::readWhole(folder + "/after.txt"),
                  ripplex::readWhole(folder + "/before.txt"));
        EXPECT_NE(ripplex::readWhole(folder + "/after.txt"), "");
        // The picture is gone with the alternate screen: nothing but the shell's empty screen.
        bool cleared = false;
        for (int i = 0; i < 50 && !cleared; ++i) {
            int width = 0, height = 0;
            std::vector<std::uint8_t> after;
            ASSERT_TRUE(xvfb->grab(window, width, height, after));
            cleared = compare(after, width, height, paused).scale == 0;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(cleared);
        // The screenshot holds the capture exactly.
        std::string why;
        IndexedPng screenshot;
        ASSERT_TRUE(readIndexedPng(folder + "/ripplex-0001.png", screenshot, why)) << why;
        std::vector<std::uint8_t> rgb;
        for (std::uint8_t index : screenshot.indices) {
            rgb.insert(rgb.end(), &screenshot.palette[index * 3],
                       &screenshot.palette[index * 3 + 3]);
        }
        EXPECT_TRUE(rgb == paused.rgb);

        ripplex::killAndReap(xterm);
        xterm = -1;
        std::filesystem::remove(folder + "/ripplex-0001.png");
        std::filesystem::remove(folder + "/status.txt");
        std::filesystem::remove(folder + "/after.txt");
    }
}

} // namespace
