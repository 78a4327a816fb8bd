// The real program with no display asked for and none reachable: one line on standard error
// when nothing but a signal could end the run, and no word when a key script, a capture or a
// recording drives it or RIPPLEX_DISPLAY=none asked for it.
#include "tests/support/child_process.h"
#include "tests/support/display_reach.h"
#include "tests/support/emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "ripplex-headless-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

struct HeadlessRun {
    int status = -1;
    std::string err;
};

// Starts ripplex with the settings and no display in reach (DISPLAY is never passed on), its
// standard input and output not terminals; once its SIGTERM handler is in place (after the
// notice would be printed), and after `settle` more, ends it with SIGTERM unless it ended itself.
HeadlessRun runHeadless(const fs::path& folder, const std::vector<std::string>& settings,
                        std::chrono::milliseconds settle) {
    HeadlessRun run;
    const pid_t pid = ripplex::spawnProgram({RIPPLEX_BINARY}, settings, folder, -1, "/dev/null");
    if (pid < 0) {
        ADD_FAILURE() << "ripplex did not start";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ripplex::catchesSignal(pid, SIGTERM) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(settle);
    kill(pid, SIGTERM);
    std::optional<int> status = ripplex::waitFor(pid, std::chrono::seconds(30));
    if (!status) {
        ripplex::killAndReap(pid);
        ADD_FAILURE() << "ripplex did not end";
        return run;
    }
    run.status = *status;
    run.err = ripplex::readWhole(folder / "stderr.txt");
    return run;
}

TEST(HeadlessNotice, OneLineWhenNothingCanEndTheRun) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user's own signal handlers show in /proc/PID/status (SigCgt) from the "
                    "start: when the program's are in place cannot be seen";
#endif
    if (ripplex::displayInReachWithoutX11()) {
        GTEST_SKIP() << "a display is in reach here (Wayland, SDL_VIDEODRIVER or /dev/dri)";
    }
    // SDL told to use a driver that shows nothing, or its Wayland driver, which cannot draw
    // without OpenGL: the window is not in reach either.
    for (const char* display :
         {"", "RIPPLEX_DISPLAY=auto", "SDL_VIDEODRIVER=dummy", "SDL_VIDEODRIVER=wayland"}) {
        SCOPED_TRACE(display);
        Folder folder;
        std::vector<std::string> settings;
        if (*display != '\0') {
            settings.push_back(display);
        }
        HeadlessRun run = runHeadless(folder.path, settings, std::chrono::milliseconds(0));
        EXPECT_EQ(run.status, 128 + SIGTERM);
        EXPECT_EQ(run.err,
                  "ripplex: no graphical display or terminal here: running headless, showing "
                  "nothing, 30 passes a second, until a signal ends it (choose with "
                  "RIPPLEX_DISPLAY=wayland, window, terminal or none)\n");
    }
}

TEST(HeadlessNotice, NoWordWhenDrivenOrAskedFor) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user's own signal handlers show in /proc/PID/status (SigCgt) from the "
                    "start: when the program's are in place cannot be seen";
#endif
    if (ripplex::displayInReachWithoutX11()) {
        GTEST_SKIP() << "a display is in reach here (Wayland, SDL_VIDEODRIVER or /dev/dri)";
    }
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        int status;
        const char* written; // a file the run leaves, or null
    };
    const Case cases[] = {
        {"key script", {"RIPPLEX_KEYS=+3 esc"}, 1, nullptr},
        {"capture", {"RIPPLEX_CAPTURE=screen.png"}, 128 + SIGTERM, "screen.png"},
        {"recording", {"RIPPLEX_RECORD=run.gif"}, 128 + SIGTERM, "run.gif"},
        {"none asked", {"RIPPLEX_DISPLAY=none"}, 128 + SIGTERM, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        // The capture and the recording need the program in its graphics mode: a moment more.
        HeadlessRun run = runHeadless(folder.path, c.settings, std::chrono::milliseconds(500));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, "");
        if (c.written != nullptr) {
            EXPECT_TRUE(fs::exists(folder.path / c.written));
        }
    }
}

} // namespace
