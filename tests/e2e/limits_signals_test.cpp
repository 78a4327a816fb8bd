// The real program ended by SIGINT, SIGTERM or SIGQUIT during its loop, with and without a
// recording: the documented status, the screen captured, a recording that is a whole GIF, and
// nothing else left in the folder.
#include "tests/support/child_process.h"
#include "tests/support/emulator.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SignalRun {
    int status = -1;
    std::set<std::string> files;
};

// Starts ripplex headless in folder with a key script that waits for ever (none of the caller's
// RIPPLEX_ settings), waits until its handler for the signal is installed and a little more,
// sends the signal, and waits for the end.
SignalRun runAndSignal(const fs::path& folder, int signal, const std::vector<std::string>& env) {
    SignalRun run;
    std::vector<std::string> settings = {"RIPPLEX_DISPLAY=none", "RIPPLEX_KEYS=+1000000000",
                                         "RIPPLEX_CAPTURE=" + (folder / "screen.png").string()};
    settings.insert(settings.end(), env.begin(), env.end());
    const pid_t pid = ripplex::spawnProgram({RIPPLEX_BINARY}, settings, folder, -1, "/dev/null");
    if (pid < 0) {
        ADD_FAILURE() << "ripplex did not start";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ripplex::catchesSignal(pid, signal) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, signal);
    const std::optional<int> status = ripplex::waitFor(pid, std::chrono::seconds(30));
    if (!status) {
        ripplex::killAndReap(pid);
        ADD_FAILURE() << "ripplex did not end after the signal";
    }
    run.status = status.value_or(-1);
    for (const auto& entry : fs::directory_iterator(folder)) {
        run.files.insert(entry.path().filename().string());
    }
    return run;
}

class LimitsSignals : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(folder.empty()) << "no scratch folder"; }
    ScratchDir scratch;
    const fs::path folder = scratch.path();
};

TEST_F(LimitsSignals, ASignalInTheLoopEndsWithItsStatusAndTheCapture) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user's own signal handlers show in /proc/PID/status (SigCgt) from the "
                    "start: when the program's are in place cannot be seen";
#endif
    for (int signal : {SIGINT, SIGTERM, SIGQUIT}) {
        SignalRun run = runAndSignal(folder, signal, {});
        EXPECT_EQ(run.status, 128 + signal) << "signal " << signal;
        EXPECT_EQ(run.files, (std::set<std::string>{"screen.png", "stderr.txt"}))
            << "signal " << signal;
        EXPECT_EQ(ripplex::readWhole(folder / "stderr.txt"), "") << "signal " << signal;
        EXPECT_EQ(ripplex::readWhole(folder / "screen.png").substr(1, 3), "PNG")
            << "signal " << signal;
        fs::remove(folder / "screen.png");
    }
}

TEST_F(LimitsSignals, ASignalDuringARecordingLeavesAWholeGif) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user's own signal handlers show in /proc/PID/status (SigCgt) from the "
                    "start: when the program's are in place cannot be seen";
#endif
    SignalRun run =
        runAndSignal(folder, SIGTERM, {"RIPPLEX_RECORD=" + (folder / "run.gif").string()});
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.files, (std::set<std::string>{"run.gif", "screen.png", "stderr.txt"}));
    const std::string gif = ripplex::readWhole(folder / "run.gif");
    ASSERT_GT(gif.size(), 6u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(gif.back(), ';') << "the recording lacks its trailer";
}

} // namespace

namespace {

// Starts ripplex headless in folder with the settings given and the output descriptor `closed`
// (1 or 2) a pipe whose reader has gone; the other one goes to /dev/null. The exit status.
std::optional<int> runIntoClosedPipe(const fs::path& folder, const std::vector<std::string>& args,
                                     const std::vector<std::string>& env, int closed) {
    int fds[2];
    if (pipe(fds) != 0) {
        return std::nullopt;
    }
    close(fds[0]);
    std::vector<std::string> argv = {RIPPLEX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        const int sink = open("/dev/null", O_WRONLY);
        dup2(fds[1], closed);
        dup2(sink, 3 - closed);
        close_range(3, ~0u, 0);
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        for (const std::string& setting : env) {
            putenv(const_cast<char*>(setting.c_str()));
        }
        std::vector<char*> argp;
        for (std::string& a : argv) {
            argp.push_back(a.data());
        }
        argp.push_back(nullptr);
        // As a shell pipeline starts it: SIGPIPE at its default action.
        signal(SIGPIPE, SIG_DFL);
        execv(argp[0], argp.data());
        _exit(127);
    }
    close(fds[1]);
    const std::optional<int> status = ripplex::waitFor(pid, std::chrono::seconds(30));
    if (!status) {
        ripplex::killAndReap(pid);
    }
    return status;
}

} // namespace

TEST_F(LimitsSignals, AClosedPipeOnAnOutputNeverEndsTheProgram) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int closed;
        bool records;
    };
    const std::string gif = (folder / "run.gif").string();
    const std::vector<Case> cases = {
        {"-ci's trace lines into a closed standard output",
         {"-ci"},
         {"RIPPLEX_RECORD=" + gif},
         1,
         true},
        {"the recording's limit line into a closed standard error",
         {},
         {"RIPPLEX_RECORD=" + gif, "RIPPLEX_RECORD_FRAMES=1"},
         2,
         true},
        {"a bad option of 100,000 characters into a closed standard output",
         {std::string(100000, 'x')},
         {},
         1,
         false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> env = {"RIPPLEX_DISPLAY=none", "RIPPLEX_KEYS=+3 esc"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        EXPECT_EQ(runIntoClosedPipe(folder, c.args, env, c.closed), std::optional<int>(1))
            << c.what;
        if (c.records) {
            const std::string recording = ripplex::readWhole(gif);
            ASSERT_GT(recording.size(), 6u) << c.what;
            EXPECT_EQ(recording.substr(0, 6), "GIF89a") << c.what;
            EXPECT_EQ(recording.back(), ';') << c.what;
            fs::remove(gif);
        }
    }
}

// A mesh of 100 x 100 cells and 4,000 frames takes seconds to build; a signal during the
// build ends the program at once, not after it.
TEST_F(LimitsSignals, ASignalDuringALongMeshBuildEndsAtOnce) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user's own signal handlers show in /proc/PID/status (SigCgt) from the "
                    "start: when the program's are in place cannot be seen";
#endif
    const pid_t pid =
        ripplex::spawnProgram({RIPPLEX_BINARY, "-grid", "100", "100", "-frames", "4000"},
                              {"RIPPLEX_DISPLAY=none", "RIPPLEX_MEMORY=4096", "RIPPLEX_KEYS=esc",
                               "RIPPLEX_CAPTURE=" + (folder / "screen.png").string()},
                              folder, -1, "/dev/null");
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ripplex::catchesSignal(pid, SIGINT) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGINT);
    const auto sent = std::chrono::steady_clock::now();
    const std::optional<int> status = ripplex::waitFor(pid, std::chrono::seconds(30));
    const auto took = std::chrono::steady_clock::now() - sent;
    if (!status) {
        ripplex::killAndReap(pid);
    }
    EXPECT_EQ(status, std::optional<int>(128 + SIGINT));
    // The whole build takes several seconds; honoured at once it ends within a tenth of one.
    // One second leaves room for a loaded machine.
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(ripplex::readWhole(folder / "screen.png").substr(1, 3), "PNG")
        << "the screen was captured";
}
