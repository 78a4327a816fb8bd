// The Wayland display in a real compositor (weston): the picture it shows, keys typed on the
// compositor's keyboard, a compositor without a seat, the automatic choice, and the
// compositor's loss.
#include "tests/e2e/weston_session.h"
#include "tests/support/headless_picture.h"
#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ripplex::WindowPicture;

using ripplex::capturedPicture;
using ripplex::headlessPicture;

class WaylandDisplay : public ripplex::WestonSession {};

TEST_F(WaylandDisplay, ShowsTheHeadlessPictureTakesTypedKeysAndEndsOnEsc) {
    startWeston(true);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto paused = headlessPicture("+3 space +20 esc");
    const auto unlit = headlessPicture("+3 space +20 l +20 esc");
    ASSERT_NE(paused, unlit);

    // Full screen, the picture fills the 4:3 output.
    start({"RIPPLEX_DISPLAY=wayland", "RIPPLEX_FULLSCREEN=1", "RIPPLEX_KEYS=+3 space",
           "RIPPLEX_CAPTURE=" + folder + "/end.png"});
    EXPECT_EQ(awaitPicture(paused), 0) << ripplex::readWhole(folder + "/stderr.txt");
    type("F12"); // a screenshot, which the program does not see
    type("F11"); // the palette view beside the screen: a second screenshot has the view too
    std::this_thread::sleep_for(500ms); // the next screenshot by key is not too soon after
    type("F12");
    type("F11"); // and away again
    EXPECT_EQ(awaitPicture(paused), 0);
    type("l"); // lighting off
    EXPECT_EQ(awaitPicture(unlit), 0);
    type("Escape");
    std::optional<int> status = awaitExit();
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(capturedPicture(folder + "/end.png") == unlit);
    EXPECT_TRUE(capturedPicture(folder + "/ripplex-0001.png") == paused);
    EXPECT_TRUE(capturedPicture(folder + "/ripplex-0002.png") == paused);
    WindowPicture view;
    ASSERT_TRUE(readRgbPng(folder + "/ripplex-0002-view.png", view.width, view.height, view.rgb));
    EXPECT_EQ(view.width, ripplex::WESTON_WIDTH);
    EXPECT_EQ(view.height, ripplex::WESTON_HEIGHT);
    EXPECT_EQ(ripplex::readWhole(folder + "/stderr.txt"),
              "ripplex: screenshot " + folder + "/ripplex-0001.png\nripplex: screenshot " + folder +
                  "/ripplex-0002.png and " + folder + "/ripplex-0002-view.png\n");
}

// A compositor without a seat: no keys, said once; the picture shown all the same, chosen by the
// automatic choice without X.
TEST_F(WaylandDisplay, WithoutASeatShowsThePictureAndSaysKeysCannotBeTyped) {
    startWeston(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto paused = headlessPicture("+3 space +20 esc");
    start({"RIPPLEX_FULLSCREEN=1", "RIPPLEX_KEYS=+3 space"});
    EXPECT_EQ(awaitPicture(paused), 0) << ripplex::readWhole(folder + "/stderr.txt");
    kill(program, SIGTERM);
    std::optional<int> status = awaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + SIGTERM);
    EXPECT_EQ(ripplex::readWhole(folder + "/stderr.txt"),
              "ripplex: the Wayland compositor gives no keyboard (no seat): keys cannot be typed "
              "in the window\n");
}

// On a high-DPI output (scale 2) the window draws in the output's pixels: the screen's 320
// columns, 1280 pixels wide, are each four identical columns, as the window's own enlargement
// gives, not the compositor's smoothed doubling of a picture half as wide.
TEST_F(WaylandDisplay, OnAHighDpiOutputDrawsInItsPixels) {
    startWeston(false, 2);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto paused = headlessPicture("+3 space +20 esc");
    start({"RIPPLEX_FULLSCREEN=1", "RIPPLEX_KEYS=+3 space"});
    ASSERT_EQ(awaitPicture(paused), 0) << ripplex::readWhole(folder + "/stderr.txt");
    WindowPicture picture;
    ASSERT_TRUE(look(picture));
    ASSERT_EQ(picture.width, 4 * 320);
    int blended = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* pixel =
                &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            const std::uint8_t* first = pixel - (x % 4) * 3;
            blended += !std::equal(pixel, pixel + 3, first);
        }
    }
    EXPECT_EQ(blended, 0);
}

// SDL's Wayland driver cannot draw without OpenGL, and crashes inside SDL against a compositor
// without a seat: the window never starts it, and says so when it is asked for.
TEST_F(WaylandDisplay, TheWindowAskedForOnWaylandEndsWithAMessageNotACrash) {
    startWeston(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    for (const char* driver : {"SDL_VIDEODRIVER=wayland", "SDL_VIDEODRIVER="}) {
        SCOPED_TRACE(driver);
        std::filesystem::remove(folder + "/stderr.txt");
        start({"RIPPLEX_DISPLAY=window", driver, "RIPPLEX_KEYS=+3 esc"});
        std::optional<int> status = awaitExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 2);
        const std::string err = ripplex::readWhole(folder + "/stderr.txt");
        EXPECT_EQ(err.rfind("ripplex: RIPPLEX_DISPLAY=\"window\": no graphical display (", 0), 0u)
            << err;
        EXPECT_NE(err.find("SDL draws on Wayland only through OpenGL"), std::string::npos) << err;
        EXPECT_NE(err.find("RIPPLEX_DISPLAY=wayland draws there)\n"), std::string::npos) << err;
    }
}

// Where X is wanted too (DISPLAY set), the automatic choice is the window, on X; where SDL is
// told to go to Wayland, it is the Wayland display.
TEST_F(WaylandDisplay, TheAutomaticChoiceTakesWaylandOnlyWhereNoXIsWanted) {
    startWeston(true);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    start({"DISPLAY=" + xvfb->display()});
    EXPECT_NE(xvfb->findWindow("Ripplex", 20s), 0u) << ripplex::readWhole(folder + "/stderr.txt");
    ripplex::killAndReap(program);
    program = -1;

    const auto paused = headlessPicture("+3 space +20 esc");
    start({"DISPLAY=" + xvfb->display(), "SDL_VIDEODRIVER=wayland", "RIPPLEX_FULLSCREEN=1",
           "RIPPLEX_KEYS=+3 space"});
    EXPECT_EQ(awaitPicture(paused), 0) << ripplex::readWhole(folder + "/stderr.txt");
    EXPECT_EQ(xvfb->findWindow("Ripplex", 100ms), 0u);
}

// A compositor that stops answering does not hold up a signal; one that ends under the program
// ends it at once through the exit, its capture whole.
TEST_F(WaylandDisplay, EndsOnASignalWhenTheCompositorHangsAndAtOnceWhenItGoes) {
    startWeston(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto paused = headlessPicture("+3 space +20 esc");
    start({"RIPPLEX_FULLSCREEN=1", "RIPPLEX_KEYS=+3 space"});
    ASSERT_EQ(awaitPicture(paused), 0);
    kill(weston, SIGSTOP);
    std::this_thread::sleep_for(500ms);
    kill(program, SIGTERM);
    std::optional<int> status = awaitExit(5s);
    kill(weston, SIGCONT);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after SIGTERM";
    EXPECT_EQ(*status, 128 + SIGTERM);

    start({"RIPPLEX_FULLSCREEN=1", "RIPPLEX_KEYS=+3 space",
           "RIPPLEX_CAPTURE=" + folder + "/end.png"});
    ASSERT_EQ(awaitPicture(paused), 0);
    ripplex::killAndReap(weston);
    weston = -1;
    status = awaitExit(5s);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the compositor went";
    EXPECT_EQ(*status, 1);
    const std::string err = ripplex::readWhole(folder + "/stderr.txt");
    EXPECT_NE(err.find("ripplex: the display was lost ("), std::string::npos) << err;
    EXPECT_TRUE(capturedPicture(folder + "/end.png") == paused);
}

// A socket that takes the connection and never answers, as a hung or foreign server: the
// display gives up after a bounded wait, with the reason.
TEST(WaylandSilentServer, IsGivenUpWithAReason) {
    ScratchDir dir;
    const std::string path = dir.file("silent");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 4), 0);
    const pid_t program = ripplex::spawnProgram(
        {RIPPLEX_BINARY},
        {"RIPPLEX_DISPLAY=wayland", "WAYLAND_DISPLAY=" + path, "RIPPLEX_KEYS=+3 esc"}, dir.path());
    ASSERT_GT(program, 0);
    const std::optional<int> status = ripplex::waitFor(program, 20s);
    ripplex::killAndReap(program);
    close(server);
    EXPECT_EQ(status, std::optional<int>(2));
    EXPECT_EQ(ripplex::readWhole(dir.file("stderr.txt")),
              "ripplex: RIPPLEX_DISPLAY=\"wayland\": no Wayland compositor (the compositor did "
              "not answer within 5 s)\n");
}

// Asked for where no compositor can be reached: one line with the reason, status 2.
TEST(WaylandUnreachable, IsOneLineWithTheReason) {
    ScratchDir dir;
    const struct {
        std::vector<std::string> env;
        const char* reason;
    } cases[] = {
        {{"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR="},
         "XDG_RUNTIME_DIR is not set to a folder"},
        {{"WAYLAND_DISPLAY=" + dir.file("none")},
         "cannot connect to the compositor: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::filesystem::remove(dir.file("stderr.txt"));
        std::vector<std::string> env = {"RIPPLEX_DISPLAY=wayland", "RIPPLEX_KEYS=+3 esc"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        const pid_t program = ripplex::spawnProgram({RIPPLEX_BINARY}, env, dir.path());
        ASSERT_GT(program, 0);
        const std::optional<int> status = ripplex::waitFor(program, 20s);
        ripplex::killAndReap(program);
        EXPECT_EQ(status, std::optional<int>(2));
        EXPECT_EQ(ripplex::readWhole(dir.file("stderr.txt")),
                  std::string("ripplex: RIPPLEX_DISPLAY=\"wayland\": no Wayland compositor (") +
                      c.reason + ")\n");
    }
}

// A name too long for a socket, with bytes that would act on a terminal: the client library's own
// complaint comes as the program's line, escaped, before the reason.
TEST(WaylandUnreachable, TheClientLibrarysLineIsEscaped) {
    ScratchDir dir;
    const std::string name = "/tmp/\x1b]0;title\a" + std::string(120, 'a');
    const pid_t program = ripplex::spawnProgram(
        {RIPPLEX_BINARY},
        {"RIPPLEX_DISPLAY=wayland", "RIPPLEX_KEYS=+3 esc", "WAYLAND_DISPLAY=" + name}, dir.path());
    ASSERT_GT(program, 0);
    const std::optional<int> status = ripplex::waitFor(program, 20s);
    ripplex::killAndReap(program);
    EXPECT_EQ(status, std::optional<int>(2));
    const std::string said = ripplex::readWhole(dir.file("stderr.txt"));
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find('\a'), std::string::npos) << said;
    EXPECT_EQ(said.rfind("ripplex: wayland: ", 0), 0u) << said;
}

} // namespace
