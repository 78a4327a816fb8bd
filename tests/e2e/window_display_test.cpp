// The window display in a real X server: the picture it shows, keys typed on the desktop's
// keyboard, and closing the window.
#include "tests/e2e/ci_environment.h"
#include "tests/e2e/window_session.h"
#include "tests/e2e/window_xvfb.h"
#include "tests/support/gif_read.h"
#include "tests/support/headless_picture.h"
#include "tests/support/png_read.h"
#include "tests/support/progress_text.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ripplex::headlessPicture;
using ripplex::rgbOfPng;
using ripplex::Xvfb;

// The window's picture scaled back to 320x200 (the centre of each screen pixel within the
// largest 4:3 area of the window): the number of pixels that differ from expected.
int differences(const std::vector<std::uint8_t>& window, int width, int height,
                const std::vector<std::uint8_t>& expected) {
    return ripplex::screenDifferences(ripplex::WindowPicture{width, height, window}, width,
                                      expected);
}

class WindowDisplay : public ripplex::WindowSession {
  protected:
    void start(const std::string& keys) { launch({RIPPLEX_BINARY}, keys); }

    // Starts the program through argv (the program, or a shell that runs it) in the window,
    // with a key script, a capture and a recording, and waits for its window.
    void launch(const std::vector<std::string>& argv, const std::string& keys) {
        WindowSession::launch(argv,
                              {"RIPPLEX_KEYS=" + keys, "RIPPLEX_CAPTURE=" + folder + "/window.png",
                               "RIPPLEX_RECORD=" + folder + "/window.gif"});
    }

    // Waits until the window shows the picture; the differing pixels of the last look.
    int awaitPicture(const std::vector<std::uint8_t>& expected) {
        int differing = -1;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            int width = 0, height = 0;
            std::vector<std::uint8_t> shown;
            if (xvfb->grab(window, width, height, shown)) {
                differing = differences(shown, width, height, expected);
                if (differing == 0) {
                    return 0;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return differing;
    }
};

TEST_F(WindowDisplay, ShowsTheHeadlessPictureTakesTypedKeysAndClosesLikeEsc) {
    const auto paused = headlessPicture("+3 space +20 esc");
    const auto unlit = headlessPicture("+3 space +20 l +20 esc");
    ASSERT_NE(paused, unlit);

    // Paused at the third pass: the animation repeats every ten frames, so no earlier picture
    // is the paused one, and the window shows it only once the pause has happened.
    start("+3 space");
    EXPECT_EQ(awaitPicture(paused), 0);
    type("F12"); // a screenshot, which the program does not see
    EXPECT_EQ(awaitPicture(paused), 0);
    type("l"); // lighting off, typed on the X keyboard
    EXPECT_EQ(awaitPicture(unlit), 0);

    xvfb->askToClose(window);
    std::optional<int> status = awaitExit();
    ASSERT_TRUE(status.has_value()) << "closing the window did not end the program";
    EXPECT_EQ(*status, 1);
    // The end went through the run-time exit: the capture was written, showing the same.
    IndexedPng png;
    std::string why;
    ASSERT_TRUE(readIndexedPng(folder + "/window.png", png, why)) << why;
    EXPECT_TRUE(rgbOfPng(png) == unlit);
    ASSERT_TRUE(readIndexedPng(folder + "/ripplex-0001.png", png, why)) << why;
    EXPECT_TRUE(rgbOfPng(png) == paused);
    EXPECT_EQ(ripplex::readWhole(folder + "/stderr.txt"),
              "ripplex: screenshot " + folder + "/ripplex-0001.png\n");
    // The recording holds both pictures, the unlit one last.
    GifMovie movie;
    ASSERT_TRUE(readGif(folder + "/window.gif", movie, why)) << why;
    ASSERT_GE(movie.frames.size(), 2u);
    EXPECT_TRUE(movie.frames.back().rgb == unlit);
    bool pausedRecorded = false;
    for (const GifFrame& frame : movie.frames) {
        pausedRecorded = pausedRecorded || frame.rgb == paused;
    }
    EXPECT_TRUE(pausedRecorded);
}

// The screenshot and recording keys (and their second keys) with HOME in a scratch folder: the
// files go to its pictures folder, made when first needed, none to the working folder; the
// title says the program is paused, marks the recording with its frames, and shows the name
// saved for a moment.
TEST_F(WindowDisplay, ScreenshotsAndRecordingsByKeyGoToThePicturesFolder) {
    const std::string home = folder + "/home";
    const std::string pictures = home + "/Pictures/Ripplex";
    std::filesystem::create_directories(home);
    const auto paused = headlessPicture("+3 space +20 esc");
    WindowSession::launch({RIPPLEX_BINARY}, {"HOME=" + home, "RIPPLEX_KEYS=+3 space"});
    EXPECT_EQ(awaitPicture(paused), 0);
    auto awaitFile = [](const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        return std::filesystem::exists(path);
    };
    // The title, once it starts with prefix (or after 10 s).
    auto awaitTitle = [this](const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string now = title();
        while (now.rfind(prefix, 0) != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            now = title();
        }
        return now;
    };
    EXPECT_EQ(awaitTitle("Ripplex: paused"), "Ripplex: paused");
    type("F12");
    ASSERT_TRUE(awaitFile(pictures + "/ripplex-0001.png"));
    EXPECT_EQ(awaitTitle("Ripplex: ripplex-"), "Ripplex: ripplex-0001.png saved in " + pictures);
    type("F9"); // recording, while the animation runs again
    type("space");
    const std::string marked = awaitTitle("Ripplex: REC ");
    EXPECT_GT(std::stoi(marked.substr(13)), 0) << marked; // frames counted while it runs
    type("F6");                                           // the second key stops it
    ASSERT_TRUE(awaitFile(pictures + "/ripplex-0001.gif"));
    EXPECT_EQ(awaitTitle("Ripplex: ripplex-0001.gif"),
              "Ripplex: ripplex-0001.gif saved in " + pictures);
    type("F5");
    ASSERT_TRUE(awaitFile(pictures + "/ripplex-0002.png"));
    type("Escape");
    ASSERT_EQ(awaitExit(), std::optional<int>(1));

    IndexedPng png;
    std::string why;
    ASSERT_TRUE(readIndexedPng(pictures + "/ripplex-0001.png", png, why)) << why;
    EXPECT_TRUE(rgbOfPng(png) == paused);
    GifMovie movie;
    ASSERT_TRUE(readGif(pictures + "/ripplex-0001.gif", movie, why)) << why;
    EXPECT_GE(movie.frames.size(), 2u); // the animation moved while it was recorded
    std::set<std::string> inPictures, inWorkingFolder;
    for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
        inPictures.insert(entry.path().filename().string());
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        inWorkingFolder.insert(entry.path().filename().string());
    }
    EXPECT_EQ(inPictures,
              (std::set<std::string>{"ripplex-0001.gif", "ripplex-0001.png", "ripplex-0002.png"}));
    EXPECT_EQ(inWorkingFolder, (std::set<std::string>{"home", "stderr.txt", "stdout.txt", "xvfb"}));
    EXPECT_EQ(ripplex::readWhole(folder + "/stderr.txt"),
              "ripplex: screenshot " + pictures + "/ripplex-0001.png\n" +
                  "ripplex: recording (the key again stops it)\n" + "ripplex: recording " +
                  pictures + "/ripplex-0001.gif\n" + "ripplex: screenshot " + pictures +
                  "/ripplex-0002.png\n");
}

// A start-up of more than a second (a large mesh) shows how far it has got in the window's
// title, which is the plain one again once the animation runs.
TEST_F(WindowDisplay, ALongStartShowsHowFarItHasGotInTheTitle) {
    WindowSession::launch({RIPPLEX_BINARY, "-grid", "250", "250", "-frames", "500"},
                          {"RIPPLEX_MEMORY=2048"});
    std::string progress;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (progress.empty() && std::chrono::steady_clock::now() < deadline) {
        const std::string now = title();
        if (now.rfind("Ripplex: working: ", 0) == 0) {
            progress = now;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(ripplex::progressShare(std::string_view(progress).substr(9)), 0) << progress;
    deadline = std::chrono::steady_clock::now() + 60s;
    while (title() != "Ripplex" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(title(), "Ripplex");
    type("Escape");
    EXPECT_EQ(awaitExit(), std::optional<int>(1));
}

TEST_F(WindowDisplay, EscTypedInTheWindowEndsWithStatusOne) {
    start("");
    type("Escape");
    std::optional<int> status = awaitExit();
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(std::filesystem::exists(folder + "/window.png"));
}

// With standard error closed at the start, a descriptor that the X connection could take, the
// screenshot's line must not reach the connection.
TEST_F(WindowDisplay, ScreenshotWithStandardErrorClosedLeavesTheWindowAnswering) {
    launch({"/bin/sh", "-c", "exec \"$0\" 2>&-", RIPPLEX_BINARY}, "");
    type("F12");
    IndexedPng png;
    std::string why;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!readIndexedPng(folder + "/ripplex-0001.png", png, why) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(readIndexedPng(folder + "/ripplex-0001.png", png, why)) << why;
    type("Escape");
    std::optional<int> status = awaitExit();
    ASSERT_TRUE(status.has_value()) << "the window stopped answering after F12";
    EXPECT_EQ(*status, 1);
}

// A server that stops answering holds the program in its next drawing; one SIGTERM must still
// end it as SIGTERM does, with capture and recording written.
TEST_F(WindowDisplay, SigtermEndsTheProgramWhileTheServerDoesNotAnswer) {
    start("");
    std::this_thread::sleep_for(500ms);
    xvfb->pause(true);
    std::this_thread::sleep_for(500ms); // long enough to be waiting on the server
    kill(program, SIGTERM);
    std::optional<int> status = awaitExit(2s);
    xvfb->pause(false);
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the program";
    EXPECT_EQ(*status, 143);
    EXPECT_EQ(ripplex::readWhole(folder + "/stderr.txt"), "");
    IndexedPng png;
    std::string why;
    ASSERT_TRUE(readIndexedPng(folder + "/window.png", png, why)) << why;
    GifMovie movie;
    ASSERT_TRUE(readGif(folder + "/window.gif", movie, why)) << why;
    ASSERT_FALSE(movie.frames.empty());
    EXPECT_TRUE(movie.frames.back().rgb == rgbOfPng(png));
}

// The ways a desktop takes a running window's display away.
enum class Loss {
    serverEnds,     // the X server ends
    clientKilled,   // the server drops the program's connection, as xkill does
    windowDestroyed // the window is destroyed under the program: its next drawing is BadWindow
};

class WindowDisplayLoss : public WindowDisplay, public ::testing::WithParamInterface<Loss> {};

TEST_P(WindowDisplayLoss, EndsAtOnceThroughTheExitWithCaptureAndRecordingWhole) {
    start("");
    std::this_thread::sleep_for(500ms); // some passes drawn and recorded
    switch (GetParam()) {
    case Loss::serverEnds:
        xvfb->killServer();
        break;
    case Loss::clientKilled:
        ASSERT_EQ(xdotool({"windowkill", std::to_string(window)}), 0);
        break;
    case Loss::windowDestroyed:
        ASSERT_EQ(xdotool({"windowclose", std::to_string(window)}), 0);
        break;
    }
    std::optional<int> status = awaitExit(2s);
    ASSERT_TRUE(status.has_value()) << "still running 2 s after the display was lost";
    EXPECT_EQ(*status, 1); // as for a closed window

    const std::string err = ripplex::readWhole(folder + "/stderr.txt");
    EXPECT_EQ(err.rfind("ripplex: the display was lost (", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    IndexedPng png;
    std::string why;
    ASSERT_TRUE(readIndexedPng(folder + "/window.png", png, why)) << why;
    EXPECT_EQ(png.width * png.height, 64000);
    GifMovie movie;
    ASSERT_TRUE(readGif(folder + "/window.gif", movie, why)) << why;
    ASSERT_FALSE(movie.frames.empty());
    EXPECT_TRUE(movie.frames.back().rgb ==
                rgbOfPng(png)); // the recording ends on the captured screen
}

INSTANTIATE_TEST_SUITE_P(Losses, WindowDisplayLoss,
                         ::testing::Values(Loss::serverEnds, Loss::clientKilled,
                                           Loss::windowDestroyed),
                         [](const ::testing::TestParamInfo<Loss>& info) {
                             switch (info.param) {
                             case Loss::serverEnds:
                                 return "ServerEnds";
                             case Loss::clientKilled:
                                 return "ClientKilled";
                             case Loss::windowDestroyed:
                                 return "WindowDestroyed";
                             }
                             return "Unknown";
                         });

} // namespace
