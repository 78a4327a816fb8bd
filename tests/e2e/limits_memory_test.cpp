// The real program under an address-space limit (ulimit -v) from 100 MB to 4 GB: each run either
// runs (status 1 at Esc, the screen captured) or ends with one line on standard error naming the
// limit and a non-zero status; never a signal, never a hang. A mesh that does not fit under the
// limit gets the program's own "Out of memory". Skipped under AddressSanitizer, which reserves
// terabytes of address space for itself.
#include "tests/support/child_process.h"
#include "tests/support/emulator.h"
#include "tests/support/png_read.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the end says where the system's limit, not the emulated machine's memory, refused a block.
const std::string SYSTEM_LIMIT_HINT = "ripplex: the system's memory limit (ulimit -v or -d, or a "
                                      "memory cgroup's) left too little for this run\n";

struct LimitedRun {
    std::optional<int> status; // none: killed at the time limit
    std::string out;
    std::string err;
};

// Runs ripplex headless in folder under an address-space limit of kib KiB with the key script,
// LP_NUM_THREADS as given (unset when empty) and none of the caller's RIPPLEX_ settings.
LimitedRun runLimited(const fs::path& folder, rlim_t kib, const std::string& threads,
                      const std::string& keys, const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("RIPPLEX_", 0) != 0 && entry.rfind("LP_NUM_THREADS=", 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back("RIPPLEX_DISPLAY=none");
    env.push_back("RIPPLEX_KEYS=" + keys);
    env.push_back("RIPPLEX_CAPTURE=" + (folder / "screen.png").string());
    if (!threads.empty()) {
        env.push_back("LP_NUM_THREADS=" + threads);
    }
    std::vector<std::string> argv = {RIPPLEX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const std::string outPath = (folder / "stdout.txt").string();
    const std::string errPath = (folder / "stderr.txt").string();

    LimitedRun run;
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return run;
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const rlimit limit = {kib * 1024, kib * 1024};
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0 ||
            setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close_range(3, ~0u, 0);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    // Generous: a normal run takes well under a second; the fault was a hang.
    run.status = ripplex::waitFor(pid, std::chrono::seconds(30));
    if (!run.status) {
        ripplex::killAndReap(pid);
    }
    run.out = ripplex::readWhole(outPath);
    run.err = ripplex::readWhole(errPath);
    return run;
}

class LimitsMemory : public testing::Test {
  protected:
    void SetUp() override {
#ifdef RIPPLEX_UNDER_ASAN
        GTEST_SKIP() << "AddressSanitizer needs far more address space than these limits";
#endif
        ASSERT_FALSE(folder.empty()) << "no scratch folder";
    }
    ScratchDir scratch;
    const fs::path folder = scratch.path();
};

struct SweepCase {
    rlim_t kib;
    const char* threads; // LP_NUM_THREADS, "" for unset
    bool mustRun;        // false: a run or one line naming the limit
};

TEST_F(LimitsMemory, EveryAddressSpaceLimitRunsOrSaysWhyInOneLine) {
    const SweepCase cases[] = {
        {100000, "", false},    {200000, "", false},    {400000, "", false},
        {800000, "", true},     {1500000, "", true},    {2000000, "", true},
        {4000000, "", true},    {400000, "32", false},  {800000, "32", false},
        {1500000, "32", false}, {4000000, "32", false}, {800000, "1", true},
    };
    for (const SweepCase& c : cases) {
        const std::string label =
            "ulimit -v " + std::to_string(c.kib) + ", LP_NUM_THREADS=" + c.threads;
        fs::remove(folder / "screen.png");
        const LimitedRun run = runLimited(folder, c.kib, c.threads, "+3 esc", {});
        if (!run.status) {
            ADD_FAILURE() << label << ": did not end within 30 s";
            continue;
        }
        EXPECT_LT(*run.status, 128) << label << ": ended by a signal\n" << run.err;
        if (run.err.empty() && *run.status == 1) {
            IndexedPng png;
            std::string error;
            EXPECT_TRUE(readIndexedPng((folder / "screen.png").string(), png, error))
                << label << ": " << error;
            EXPECT_EQ(png.width, 320) << label;
            EXPECT_EQ(png.height, 200) << label;
            continue;
        }
        EXPECT_FALSE(c.mustRun) << label << ": did not run: " << run.err;
        EXPECT_NE(*run.status, 0) << label;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << label << ": " << run.err;
        const bool namesOurLimit = run.err.rfind("ripplex: ", 0) == 0 &&
                                   run.err.find("address-space limit " + std::to_string(c.kib) +
                                                " KiB") != std::string::npos;
        const bool loaderCouldNotMap =
            run.err.find("error while loading shared libraries") != std::string::npos;
        EXPECT_TRUE(namesOurLimit || loaderCouldNotMap) << label << ": " << run.err;
    }
}

// Meshes around what the limit leaves, drawn in every mode: each is drawn or refused with the
// program's own message, and the library keeps room to draw.
TEST_F(LimitsMemory, AMeshBeyondTheLimitIsTheProgramsOwnOutOfMemory) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user ignores address-space limits (RLIMIT_AS)";
#endif
    const std::string keys = "a +2 c +2 c +2 l +2 s +2 d +2 c +2 l +2 s +2 esc";
    bool refused = false;
    for (int frames : {600, 650, 700, 720, 740, 760, 780, 800, 2000}) {
        const std::string label = "-frames " + std::to_string(frames);
        // 100 x 100 cells: 244,824 bytes of vertices and 240,000 of facets a frame.
        const LimitedRun run = runLimited(
            folder, 800000, "", keys, {"-grid", "100", "100", "-frames", std::to_string(frames)});
        if (!run.status) {
            ADD_FAILURE() << label << ": did not end within 30 s";
            continue;
        }
        EXPECT_EQ(*run.status, 1) << label << ": " << run.err;
        const std::string outOfMemory =
            "Out of memory " + std::to_string(frames * 244824LL) + ".\n";
        // Refused by the system's limit, not the machine's memory: the hint says so.
        EXPECT_EQ(run.err, run.out.empty() ? "" : SYSTEM_LIMIT_HINT) << label;
        EXPECT_TRUE(run.out.empty() || run.out == outOfMemory) << label << ": " << run.out;
        refused = refused || run.out == outOfMemory;
    }
    EXPECT_TRUE(refused) << "2000 frames (980 MB) fitted under 800000 KiB";
}

// A memory cgroup of its own below this process's (v1's memory controller, or v2 where this
// group may hand the controller down), removed at the end; empty where none can be made.
class MemoryCgroup {
  public:
    explicit MemoryCgroup(std::uint64_t limitBytes) {
        std::ifstream list("/proc/self/cgroup");
        std::string line, v1, v2;
        while (std::getline(list, line)) {
            const std::size_t first = line.find(':'), second = line.find(':', first + 1);
            const std::string controllers = line.substr(first + 1, second - first - 1);
            if (controllers == "memory" || controllers.find("memory,") == 0 ||
                controllers.find(",memory") != std::string::npos) {
                v1 = "/sys/fs/cgroup/memory" + line.substr(second + 1);
            } else if (line.rfind("0::", 0) == 0) {
                v2 = "/sys/fs/cgroup" + line.substr(3);
            }
        }
        const bool isV1 = !v1.empty();
        const fs::path made =
            fs::path(isV1 ? v1 : v2) / ("ripplex-test-" + std::to_string(getpid()));
        std::error_code error;
        if (!fs::create_directory(made, error)) {
            return;
        }
        folder_ = made;
        std::ofstream(made / (isV1 ? "memory.limit_in_bytes" : "memory.max")) << limitBytes;
        procs_ = made / "cgroup.procs";
        if (!fs::exists(made / (isV1 ? "memory.limit_in_bytes" : "memory.max"))) {
            procs_.clear(); // v2 without the memory controller handed down
        }
    }
    ~MemoryCgroup() {
        if (!folder_.empty()) {
            rmdir(folder_.c_str());
        }
    }
    MemoryCgroup(const MemoryCgroup&) = delete;
    MemoryCgroup& operator=(const MemoryCgroup&) = delete;
    // The file a process writes its number into to join; empty when no group could be made.
    const fs::path& procs() const { return procs_; }

  private:
    fs::path folder_, procs_;
};

// In a container limited to 256 MiB a mesh that does not fit is the program's own "Out of
// memory", not the kernel's out-of-memory killer; one that fits is drawn.
TEST_F(LimitsMemory, AMeshBeyondAMemoryCgroupIsTheProgramsOwnOutOfMemory) {
    MemoryCgroup cgroup(256u << 20);
    // A process may join it (v2 refuses where the group above holds processes of its own).
    const bool joins =
        !cgroup.procs().empty() &&
        ripplex::runTool({"/bin/sh", "-c", "echo $$ > \"$0\"", cgroup.procs().string()}, {},
                         folder.string()) == 0;
    if (!joins) {
        GTEST_SKIP() << "no memory cgroup can be made here (needs the super-user and a writable "
                        "cgroup hierarchy with the memory controller)";
    }
    for (int frames : {100, 1500}) {
        const std::string label = "-frames " + std::to_string(frames);
        fs::remove(folder / "screen.png");
        const pid_t pid = ripplex::spawnProgram(
            {"/bin/sh", "-c", "echo $$ > \"$0\" && exec \"$@\"", cgroup.procs().string(),
             RIPPLEX_BINARY, "-grid", "100", "100", "-frames", std::to_string(frames)},
            {"RIPPLEX_DISPLAY=none", "RIPPLEX_KEYS=+3 esc", "RIPPLEX_CAPTURE=screen.png"},
            folder.string(), -1, (folder / "stdout.txt").string());
        const std::optional<int> status = ripplex::waitFor(pid, std::chrono::seconds(60));
        if (!status) {
            ripplex::killAndReap(pid);
        }
        EXPECT_EQ(status.value_or(-1), 1) << label << " (137: the kernel's out-of-memory killer)";
        const std::string out = ripplex::readWhole(folder / "stdout.txt");
        EXPECT_EQ(out, frames == 100 ? "" : "Out of memory 367236000.\n") << label;
        EXPECT_EQ(ripplex::readWhole(folder / "stderr.txt"), frames == 100 ? "" : SYSTEM_LIMIT_HINT)
            << label;
        EXPECT_TRUE(fs::exists(folder / "screen.png")) << label;
        fs::remove(folder / "stderr.txt");
    }
}

} // namespace
