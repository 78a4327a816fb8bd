// A session's keys typed in the terminal and in the browser's page, logged, and replayed
// headless: the replay ends on the same screen (and, from the page, the same output), so the
// program's keys reach it as they always did; the host's keys typed among them (a screenshot)
// are acted on and never logged.
#include "tests/e2e/browser_session.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/ripplex_run.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/web_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ripplex::WebSocketClient;

// The words of a key log.
std::set<std::string> tokensOf(const std::string& log) {
    std::istringstream words(log);
    return {std::istream_iterator<std::string>(words), {}};
}

// The program's keys of the session (with an extended key and the pause), by their log names.
const char* const LOGGED[] = {"l", "up", "space", "n", "s", "esc"};

// The log at logPath holds the program's keys and no host key, and replayed headless with args
// ends with the status of Esc on the screen captured at capturePath; with out, the same output.
void expectSameReplay(const std::string& logPath, const std::string& capturePath,
                      const std::vector<std::string>& args, const std::string* out = nullptr) {
    const std::string log = ripplex::readWhole(logPath);
    const std::set<std::string> tokens = tokensOf(log);
    for (const char* token : LOGGED) {
        EXPECT_EQ(tokens.count(token), 1u) << token << " not in\n" << log;
    }
    EXPECT_EQ(tokens.count("f12"), 0u) << log;
    ripplex::RunResult replay = ripplex::runRipplex(args, "@" + logPath);
    ASSERT_TRUE(replay.finished);
    EXPECT_EQ(replay.status, 1);
    const std::string capture = ripplex::readWhole(capturePath);
    ASSERT_FALSE(capture.empty());
    EXPECT_TRUE(ripplex::readWhole(replay.capture) == capture) << "the replay's capture differs";
    if (out != nullptr) {
        EXPECT_EQ(replay.out, *out);
    }
}

TEST(DisplayKeyLogs, TheTerminalsTypedSessionReplaysHeadlessToTheSameScreen) {
    ScratchDir dir;
    const std::string log = dir.file("keys.txt"), capture = dir.file("terminal.png");
    ripplex::FakeTerminal terminal({RIPPLEX_BINARY, "-ci"},
                                   {"RIPPLEX_DISPLAY=terminal", "TERM=xterm-256color",
                                    "PATH=/usr/bin:/bin", "RIPPLEX_TERMINAL=symbols",
                                    "RIPPLEX_FPS=30", "RIPPLEX_KEYLOG=" + log,
                                    "RIPPLEX_CAPTURE=" + capture},
                                   dir.path());
    ASSERT_TRUE(terminal.started());
    terminal.readFor(1000ms); // the picture is up
    for (const char* key : {"l", "\x1b[A", " ", "n", "\x1b[24~", "n", " ", "s"}) {
        terminal.type(key);
        terminal.readFor(300ms);
    }
    terminal.type("\x1b");
    const std::optional<int> status = terminal.awaitExit(10s);
    ASSERT_TRUE(status.has_value()) << "Esc did not end it";
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("ripplex-0001.png"))); // F12 acted
    expectSameReplay(log, capture, {"-ci"});
}

class BrowserKeyLog : public ripplex::BrowserSession {};

TEST_F(BrowserKeyLog, ThePagesTypedSessionReplaysHeadlessToTheSameScreenAndOutput) {
    const std::string log = folder + "/keys.txt";
    start("", {"RIPPLEX_FPS=30", "RIPPLEX_KEYLOG=" + log});
    WebSocketClient viewer;
    int status = 0;
    ASSERT_TRUE(viewer.open(port, socketTarget(), host(), origin(), status));
    for (const char* key : {"tl", "kArrowUp", "t ", "tn", "kF12", "tn", "t ", "ts"}) {
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(viewer.send(key));
    }
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(viewer.send("kEscape"));
    ASSERT_EQ(awaitExit(), 1);
    const std::string out = ripplex::readWhole(folder + "/stdout.txt");
    expectSameReplay(log, folder + "/browser.png", {}, &out);
}

} // namespace
