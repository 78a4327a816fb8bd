// The rasteriser threads of the real program: none of llvmpipe's own unless the user asks for
// them with LP_NUM_THREADS, whose value then wins.
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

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

struct ThreadCase {
    const char* setting; // LP_NUM_THREADS, or none
    int threads;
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
    unsetenv("LP_NUM_THREADS");
    std::vector<std::string> env = {"RIPPLEX_DISPLAY=none", "RIPPLEX_FPS=0",
                                    "RIPPLEX_KEYS=+1000000000",
                                    "RIPPLEX_CAPTURE=" + (folder / "screen.png").string()};
    if (GetParam().setting != nullptr) {
        env.push_back(std::string("LP_NUM_THREADS=") + GetParam().setting);
    }
    const pid_t pid = ripplex::spawnProgram({RIPPLEX_BINARY}, env, folder, -1, "/dev/null");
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
    EXPECT_EQ(threads, GetParam().threads);
}

INSTANTIATE_TEST_SUITE_P(Settings, RenderThreads,
                         testing::Values(ThreadCase{nullptr, 0}, ThreadCase{"3", 3},
                                         ThreadCase{"0", 0}),
                         [](const testing::TestParamInfo<ThreadCase>& info) {
                             return info.param.setting == nullptr
                                        ? std::string("unset")
                                        : std::string("set_to_") + info.param.setting;
                         });

} // namespace
