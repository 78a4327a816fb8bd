// For the Wayland display's tests: a private weston compositor, with a seat (its X11 backend in
// a private Xvfb, typed keys by xdotool) or without one (its headless backend, its output read by
// weston-screenshooter), and the program started in it.
#pragma once

#include "tests/e2e/ci_environment.h"
#include "tests/e2e/window_session.h"
#include "tests/e2e/window_xvfb.h"
#include "tests/support/child_process.h"
#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <vector>

namespace ripplex {

// The compositor's output, in pixels.
constexpr int WESTON_WIDTH = 640;
constexpr int WESTON_HEIGHT = 480;

// Whether something accepts connections on the Unix socket at path.
inline bool socketAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers =
        fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return answers;
}

class WestonSession : public ::testing::Test {
  protected:
    // With a seat: the X11 backend in a private Xvfb; without: the headless backend. scale: its
    // output's (2 for a high-DPI one, WESTON_WIDTH x WESTON_HEIGHT units of 2 x 2 pixels).
    void startWeston(bool seat, int scale = 1) {
        outputScale = scale;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ripplex-weston-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        runtime = folder + "/runtime";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((folder + "/weston").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((folder + "/shots").c_str(), 0755), 0);
        // --idle-time=0: the output never sleeps and the desktop never locks during a test.
        std::vector<std::string> argv = {"weston",
                                         "--socket=ripplex-test",
                                         "--use-pixman",
                                         "--idle-time=0",
                                         "--width=" + std::to_string(WESTON_WIDTH),
                                         "--height=" + std::to_string(WESTON_HEIGHT),
                                         "--scale=" + std::to_string(scale)};
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime};
        if (seat) {
            xvfb = std::make_unique<Xvfb>(folder, "1024x768x24");
            if (!xvfb->running()) {
                toolUnavailable("Xvfb cannot be started here");
                return;
            }
            argv.push_back("--backend=x11-backend.so");
            env.push_back("DISPLAY=" + xvfb->display());
        } else {
            // --debug lets weston-screenshooter read the output.
            argv.push_back("--backend=headless-backend.so");
            argv.push_back("--debug");
        }
        weston = spawnProgram(argv, env, folder + "/weston");
        ASSERT_GT(weston, 0);
        socket = runtime + "/ripplex-test";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!socketAnswers(socket) && std::chrono::steady_clock::now() < deadline &&
               waitpid(weston, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!socketAnswers(socket)) {
            toolUnavailable("weston cannot be started here");
            return;
        }
        if (seat) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while ((output = firstWindow()) == 0 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ASSERT_NE(output, 0u) << "weston's window did not appear";
            // The pointer in weston's window and the X focus on it from the start, so that the
            // focus never moves to it later: under load, a focus coming to it after the program's
            // window opened was seen to leave that window without the keyboard for good.
            ASSERT_EQ(
                runTool({"xdotool", "mousemove", "--window", std::to_string(output), "10", "10"},
                        {"DISPLAY=" + xvfb->display()}, folder + "/weston"),
                0);
            xvfb->focus(output);
        }
    }

    // The first mapped top-level window on the X server: weston's, as it is started first (its
    // name is not in Latin-1, which XFetchName would read).
    Window firstWindow() {
        Window root = DefaultRootWindow(xvfb->x()), parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(xvfb->x(), root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && found == 0; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(xvfb->x(), children[i], &attributes) &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        return found;
    }

    void TearDown() override {
        killAndReap(program);
        if (weston > 0) {
            kill(weston, SIGTERM);
            if (!waitFor(weston, std::chrono::seconds(5))) {
                killAndReap(weston);
            }
        }
        xvfb.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The settings that reach the compositor: its socket by its path, no X.
    std::vector<std::string> waylandSettings() const {
        return {"WAYLAND_DISPLAY=" + socket, "XDG_RUNTIME_DIR=" + runtime};
    }

    // Starts the program with the settings ("NAME=value") added to those that reach the
    // compositor.
    void start(const std::vector<std::string>& settings) {
        std::vector<std::string> env = waylandSettings();
        env.insert(env.end(), settings.begin(), settings.end());
        program = spawnProgram({RIPPLEX_BINARY}, env, folder);
        ASSERT_GT(program, 0);
    }

    // The compositor's output as shown: weston's X window, or weston-screenshooter's file.
    bool look(WindowPicture& picture) {
        picture = WindowPicture{};
        if (xvfb) {
            return xvfb->grab(output, picture.width, picture.height, picture.rgb);
        }
        const std::string shots = folder + "/shots";
        if (runTool({"weston-screenshooter"}, waylandSettings(), shots) != 0) {
            return false;
        }
        bool read = false;
        for (const auto& entry : std::filesystem::directory_iterator(shots)) {
            if (entry.path().extension() == ".png") {
                read = read || readRgbPng(entry.path(), picture.width, picture.height, picture.rgb);
                std::filesystem::remove(entry.path());
            }
        }
        return read && picture.width == WESTON_WIDTH * outputScale &&
               picture.height == WESTON_HEIGHT * outputScale;
    }

    // Looks until the whole output shows expected (320x200 red, green, blue) in full screen;
    // the differing pixels of the last look.
    int awaitPicture(const std::vector<std::uint8_t>& expected) {
        int differing = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            WindowPicture picture;
            if (look(picture)) {
                differing = screenDifferences(picture, picture.width, expected);
                if (differing == 0) {
                    return 0;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return differing;
    }

    // A key typed on the compositor's keyboard (its X window's).
    void type(const char* key) {
        xvfb->focus(output);
        EXPECT_EQ(
            runTool({"xdotool", "key", key}, {"DISPLAY=" + xvfb->display()}, folder + "/weston"),
            0);
    }

    std::optional<int> awaitExit(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::optional<int> status = waitFor(program, limit);
        if (status) {
            program = -1;
        }
        return status;
    }

    std::string folder, runtime, socket;
    std::unique_ptr<Xvfb> xvfb;
    Window output = 0; // weston's X window
    pid_t weston = -1;
    pid_t program = -1;
    int outputScale = 1;
};

} // namespace ripplex
