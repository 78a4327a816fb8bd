// The real program ended by SIGINT, SIGTERM or SIGQUIT during its loop, with and without a
// recording: the documented status, the screen captured, a recording that is a whole GIF, and
// nothing else left in the folder.
#include "child_process.h"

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

// The signals the process catches, from /proc/<pid>/status; 0 when it cannot be read.
unsigned long long caughtSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return std::strtoull(line.c_str() + 7, nullptr, 16);
        }
    }
    return 0;
}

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
    const unsigned long long bit = 1ull << (signal - 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((caughtSignals(pid) & bit) == 0 && std::chrono::steady_clock::now() < deadline) {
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

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LimitsSignals : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ripplex-limits-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

TEST_F(LimitsSignals, ASignalInTheLoopEndsWithItsStatusAndTheCapture) {
    for (int signal : {SIGINT, SIGTERM, SIGQUIT}) {
        SignalRun run = runAndSignal(folder, signal, {});
        EXPECT_EQ(run.status, 128 + signal) << "signal " << signal;
        EXPECT_EQ(run.files, (std::set<std::string>{"screen.png", "stderr.txt"}))
            << "signal " << signal;
        EXPECT_EQ(readAll(folder / "stderr.txt"), "") << "signal " << signal;
        EXPECT_EQ(readAll(folder / "screen.png").substr(1, 3), "PNG") << "signal " << signal;
        fs::remove(folder / "screen.png");
    }
}

TEST_F(LimitsSignals, ASignalDuringARecordingLeavesAWholeGif) {
    SignalRun run =
        runAndSignal(folder, SIGTERM, {"RIPPLEX_RECORD=" + (folder / "run.gif").string()});
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.files, (std::set<std::string>{"run.gif", "screen.png", "stderr.txt"}));
    const std::string gif = readAll(folder / "run.gif");
    ASSERT_GT(gif.size(), 6u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(gif.back(), ';') << "the recording lacks its trailer";
}

} // namespace
