// The key log on the ways out that do not go through a key: a signal still writes it.
#include "tests/support/child_process.h"
#include "tests/support/emulator.h"
#include "tests/support/ripplex_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

// "+3 l\n+2 up s\n+N\n" with N the quiet tests up to the end, at least one.
bool isLogOfTheScriptThenQuiet(const std::string& text) {
    const std::string start = "+3 l\n+2 up s\n+";
    if (text.rfind(start, 0) != 0 || text.size() < start.size() + 2 || text.back() != '\n') {
        return false;
    }
    const std::string count = text.substr(start.size(), text.size() - start.size() - 1);
    return count[0] >= '1' && count[0] <= '9' &&
           count.find_first_not_of("0123456789") == std::string::npos;
}

TEST(KeyLog, SignalEndWritesTheLogWithTheQuietTestsUpToTheEnd) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user's own signal handlers show in /proc/PID/status (SigCgt) from the "
                    "start: when the program's are in place cannot be seen";
#endif
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    // Every signal from outside that ends the program: the four of the terminal and the shell,
    // and those whose default action ends a process (timers, limits, kill -USR1, real-time).
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                       SIGPROF, SIGXCPU, SIGPOLL, SIGPWR, SIGRTMIN, SIGRTMAX}) {
        const std::string log = scratch.file("keys.txt");
        pid_t program =
            ripplex::spawnProgram({RIPPLEX_BINARY},
                                  {"RIPPLEX_DISPLAY=none", "RIPPLEX_FPS=200",
                                   "RIPPLEX_KEYS=+3 l +2 up s", "RIPPLEX_KEYLOG=" + log},
                                  scratch.path().string());
        ASSERT_GT(program, 0);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!ripplex::catchesSignal(program, signal) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        std::this_thread::sleep_for(500ms); // the script's keys have been read by now
        kill(program, signal);
        std::optional<int> status = ripplex::waitFor(program, 10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 128 + signal) << "signal " << signal;
        const std::string text = ripplex::readWhole(log);
        EXPECT_TRUE(isLogOfTheScriptThenQuiet(text)) << "signal " << signal << ": " << text;
        std::filesystem::remove(log);
    }
}

} // namespace
