// The rasteriser threads of the real program: none of llvmpipe's own for the default grid, the
// large grids' count for a large one, and LP_NUM_THREADS's value whenever the user gives one.
#include "tests/support/child_process.h"
#include "tests/support/emulator.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool catchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return (std::strtoull(line.c_str() + 7, nullptr, 16) & (1ull << (SIGTERM - 1))) != 0;
        }
    }
    return false;
}

int rasteriserThreads(pid_t pid) {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        if (readLine(task.path() / "comm").rfind("llvmpipe-", 0) == 0) {
            ++count;
        }
    }
    return count;
}

// Expected for a large grid without a setting: 4, or fewer on a machine of fewer processors.
constexpr int LARGE_GRID_THREADS = -1;

struct ThreadCase {
    const char* setting; // LP_NUM_THREADS, or none
    int threads;
    const char* grid = nullptr; // cells a side, or the default grid
};

class RenderThreads : public testing::TestWithParam<ThreadCase> {
  protected:
    void SetUp() override { ASSERT_FALSE(folder.empty()) << "no scratch folder"; }
    ScratchDir scratch;
    const fs::path folder = scratch.path();
};

// Counted while the animation runs unpaced; the capture written at the end shows that frames
// were being drawn, so the rendering library was in use when the threads were counted.
TEST_P(RenderThreads, LlvmpipeStartsTheThreadsChosen) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user's own signal handlers show in /proc/PID/status (SigCgt) from the "
                    "start: when the program's are in place cannot be seen";
#endif
    unsetenv("LP_NUM_THREADS");
    std::vector<std::string> env = {"RIPPLEX_DISPLAY=none", "RIPPLEX_FPS=0",
                                    "RIPPLEX_KEYS=+1000000000",
                                    "RIPPLEX_CAPTURE=" + (folder / "screen.png").string()};
    if (GetParam().setting != nullptr) {
        env.push_back(std::string("LP_NUM_THREADS=") + GetParam().setting);
    }
    std::vector<std::string> argv = {RIPPLEX_BINARY};
    if (GetParam().grid != nullptr) {
        argv.insert(argv.end(), {"-grid", GetParam().grid, GetParam().grid, "-frames", "1"});
    }
    const pid_t pid = ripplex::spawnProgram(argv, env, folder, -1, "/dev/null");
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!catchesSigterm(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int threads = rasteriserThreads(pid);
    kill(pid, SIGTERM);
    const std::optional<int> status = ripplex::waitFor(pid, std::chrono::seconds(30));
    if (!status) {
        ripplex::killAndReap(pid);
        FAIL() << "ripplex did not end after SIGTERM";
    }
    ASSERT_GT(fs::file_size(folder / "screen.png"), 0u);
    int expected = GetParam().threads;
    if (expected == LARGE_GRID_THREADS) {
        // The large grids' count, within the processors this process may run on.
        cpu_set_t set;
        const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        expected = std::clamp(processors - 1, 0, 4);
    }
    EXPECT_EQ(threads, expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, RenderThreads,
                         testing::Values(ThreadCase{nullptr, 0}, ThreadCase{"3", 3},
                                         ThreadCase{"0", 0},
                                         ThreadCase{nullptr, LARGE_GRID_THREADS, "320"},
                                         ThreadCase{"0", 0, "320"}),
                         [](const testing::TestParamInfo<ThreadCase>& info) {
                             std::string name = info.param.setting == nullptr
                                                    ? std::string("unset")
                                                    : std::string("set_to_") + info.param.setting;
                             if (info.param.grid != nullptr) {
                                 name += std::string("_grid_") + info.param.grid;
                             }
                             return name;
                         });

} // namespace
