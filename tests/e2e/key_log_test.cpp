// The key log on the ways out that do not go through a key: a signal still writes it.
#include "child_process.h"
#include "ripplex_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(KeyLog, SignalEndWritesTheLogWithTheQuietTestsUpToTheEnd) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "ripplex-keylog-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    for (int signal : {SIGTERM, SIGINT}) {
        const std::string log = folder + "/keys.txt";
        pid_t program =
            ripplex::spawnProgram({RIPPLEX_BINARY},
                                  {"RIPPLEX_DISPLAY=none", "RIPPLEX_FPS=200",
                                   "RIPPLEX_KEYS=+3 l +2 up s", "RIPPLEX_KEYLOG=" + log},
                                  folder);
        ASSERT_GT(program, 0);
        std::this_thread::sleep_for(500ms);
        kill(program, signal);
        std::optional<int> status = ripplex::waitFor(program, 10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 128 + signal);
        const std::string text = ripplex::readWhole(log);
        EXPECT_TRUE(std::regex_match(text, std::regex("\\+3 l\n\\+2 up s\n\\+[1-9][0-9]*\n")))
            << text;
        std::filesystem::remove(log);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
