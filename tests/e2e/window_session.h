// A window session under a private Xvfb for the end-to-end tests: start the program in its
// window, look at the window, type on the desktop's keyboard, wait for the end.
#pragma once

#include "tests/e2e/ci_environment.h"
#include "tests/e2e/window_xvfb.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ripplex {

struct WindowPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// The pixels of the window's 320x200 screen, drawn in the largest 4:3 area of the window's left
// areaWidth columns, that differ from expected (red, green, blue a pixel), each screen pixel
// looked at in its centre.
inline int screenDifferences(const WindowPicture& window, int areaWidth,
                             const std::vector<std::uint8_t>& expected) {
    int width = areaWidth, height = areaWidth * 3 / 4;
    if (height > window.height) {
        height = window.height;
        width = window.height * 4 / 3;
    }
    const int left = (areaWidth - width) / 2, top = (window.height - height) / 2;
    int differing = 0;
    for (int j = 0; j < 200; ++j) {
        for (int i = 0; i < 320; ++i) {
            const int x = left + static_cast<int>((i + 0.5) * width / 320);
            const int y = top + static_cast<int>((j + 0.5) * height / 200);
            const std::uint8_t* shown =
                &window.rgb[(static_cast<std::size_t>(y) * window.width + x) * 3];
            const std::uint8_t* wanted = &expected[(j * 320 + i) * 3];
            differing += shown[0] != wanted[0] || shown[1] != wanted[1] || shown[2] != wanted[2];
        }
    }
    return differing;
}

class WindowSession : public ::testing::Test {
  protected:
    // The X server's screen: by default room for the window with the palette view beside it.
    std::string screen = "1920x1080x24";
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ripplex-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        xvfb = std::make_unique<Xvfb>(folder, screen);
        if (!xvfb->running()) {
            toolUnavailable("Xvfb cannot be started here");
        }
    }
    void TearDown() override {
        killAndReap(program);
        xvfb.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Starts the program with the arguments and settings ("NAME=value") in its window, in the
    // session's folder, and waits for the window.
    void start(const std::vector<std::string>& args, const std::vector<std::string>& settings) {
        std::vector<std::string> argv = {RIPPLEX_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        launch(argv, settings);
    }

    // The same through argv: the program, or a shell that runs it.
    void launch(const std::vector<std::string>& argv, const std::vector<std::string>& settings) {
        std::vector<std::string> env = {"DISPLAY=" + xvfb->display(), "RIPPLEX_DISPLAY=window"};
        env.insert(env.end(), settings.begin(), settings.end());
        program = spawnProgram(argv, env, folder);
        ASSERT_GT(program, 0);
        window = xvfb->findWindow("Ripplex", std::chrono::seconds(20));
        ASSERT_NE(window, 0u) << "no window appeared; stderr: "
                              << readWhole(folder + "/stderr.txt");
    }

    void type(const char* key) {
        xvfb->focus(window);
        EXPECT_EQ(xdotool({"key", key}), 0);
    }

    // An xdotool command on the server; its output goes beside the server's.
    int xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runTool(argv, {"DISPLAY=" + xvfb->display()}, folder + "/xvfb");
    }

    // The window's picture. A grab can fail while the window is being resized (the view
    // growing or shrinking it): it is tried again for up to two seconds.
    WindowPicture look() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        WindowPicture picture;
        while (!xvfb->grab(window, picture.width, picture.height, picture.rgb)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the window could not be grabbed";
                return WindowPicture{};
            }
            picture = WindowPicture{};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return picture;
    }

    // Looks until the window's picture passes the check; the last look (empty when the window
    // could not be grabbed, which is a failure already).
    template <typename Check>
    WindowPicture lookUntil(Check check,
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        WindowPicture picture;
        while (std::chrono::steady_clock::now() < deadline) {
            picture = look();
            if (picture.rgb.empty() || check(picture)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return picture;
    }

    // The window's title (what the desktop shows).
    std::string title() {
        char* name = nullptr;
        std::string text;
        if (XFetchName(xvfb->x(), window, &name) && name != nullptr) {
            text = name;
            XFree(name);
        }
        return text;
    }

    std::optional<int> awaitExit(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::optional<int> status = waitFor(program, limit);
        if (status) {
            program = -1;
        }
        return status;
    }

    std::string folder;
    std::unique_ptr<Xvfb> xvfb;
    pid_t program = -1;
    Window window = 0;
};

} // namespace ripplex
