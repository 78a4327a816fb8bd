// The program on the browser display for the end-to-end tests: started in a folder of its own,
// its URL read from its standard error, its end awaited.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/gif_read.h"
#include "tests/support/headless_picture.h"
#include "tests/support/png_read.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ripplex {

// Gives each test a temporary folder of its own and runs the program as a child process in it.
// start launches the program and polls folder/stderr.txt until the URL line is there, then fills
// url, port and token from it. host, origin and socketTarget build on those fields, so they mean
// something only after start has succeeded. program holds the child's pid until its end has been
// seen, and TearDown deals with whatever is still running.
class BrowserSession : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ripplex-browser-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The program goes first, so that it cannot write into the folder while that is being
        // removed.
        killAndReap(program);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Starts the program on the browser display with a key script, its capture at
    // folder/browser.png, and waits for its URL line.
    void start(const std::string& keys, const std::vector<std::string>& settings = {}) {
        std::vector<std::string> env = {"RIPPLEX_DISPLAY=browser", "RIPPLEX_KEYS=" + keys,
                                        "RIPPLEX_CAPTURE=" + folder + "/browser.png"};
        env.insert(env.end(), settings.begin(), settings.end());
        program = spawnProgram({RIPPLEX_BINARY}, env, folder);
        ASSERT_GT(program, 0);
        static const std::string LINE = "ripplex: browser display at http://";
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string err;
        while (std::chrono::steady_clock::now() < deadline) {
            err = readWhole(folder + "/stderr.txt");
            const std::size_t at = err.find(LINE);
            const std::size_t end = err.find('\n', at);
            const std::size_t tokenAt = err.find("/?token=", at);
            // The file may be read while the line is half written, so the newline must be there
            // too, and the token must come before it; a missing token gives npos, which is never
            // less than end.
            if (at != std::string::npos && end != std::string::npos && tokenAt < end) {
                url = err.substr(at + 28, end - at - 28);
                // The last colon before the token precedes the port, and stoi stops at the slash
                // after the digits.
                const std::size_t portAt = err.rfind(':', tokenAt) + 1;
                port = static_cast<std::uint16_t>(std::stoi(err.substr(portAt)));
                token = err.substr(tokenAt + 8, end - tokenAt - 8);
                ASSERT_EQ(token.size(), 32u) << err;
                ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << err;
                return;
            }
            // The wait is also the pause between two polls.
            if (waitFor(program, 20ms).has_value()) {
                program = -1;
                FAIL() << "ended without a URL: " << readWhole(folder + "/stderr.txt");
            }
        }
        FAIL() << "no URL on standard error: " << err;
    }

    // The program's standard error so far, and none for the next start.
    std::string takeErr() {
        const std::string err = readWhole(folder + "/stderr.txt");
        std::remove((folder + "/stderr.txt").c_str());
        return err;
    }

    // When the limit passes first, the result is nullopt and program keeps its pid, so TearDown
    // still ends it.
    std::optional<int> awaitExit(std::chrono::milliseconds limit = 20s) {
        std::optional<int> status = waitFor(program, limit);
        if (status) {
            program = -1;
        }
        return status;
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    std::string origin() const { return "http://" + host(); }
    std::string socketTarget() const { return "/ws?token=" + token; }

    std::string folder;
    pid_t program = -1;
    std::string url, token;
    std::uint16_t port = 0;
};

} // namespace ripplex
