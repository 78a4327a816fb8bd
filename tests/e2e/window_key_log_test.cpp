// A session's keys typed on the desktop's keyboard, logged, and replayed headless: the replay is
// the same session.
#include "tests/e2e/window_session.h"
#include "tests/support/emulator.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

class WindowKeyLog : public ripplex::WindowSession {};

TEST_F(WindowKeyLog, TypedSessionReplaysHeadlessToTheSameCaptureAndOutput) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "under qemu-user the program draws its first frames more slowly than the keys "
                    "are typed, which then come before the script's";
#endif
    // Colour-index mode prints its ramps, so the output has something to compare. A key script
    // runs first; live keys follow, among them an extended key.
    start({"-ci"}, {"RIPPLEX_FPS=30", "RIPPLEX_KEYS=+5 d", "RIPPLEX_KEYLOG=" + folder + "/keys.txt",
                    "RIPPLEX_CAPTURE=" + folder + "/window.png"});
    for (const char* key : {"l", "Up", "space", "n", "n", "space", "s", "Right", "a"}) {
        std::this_thread::sleep_for(300ms);
        type(key);
    }
    std::this_thread::sleep_for(300ms);
    type("Escape");
    std::optional<int> status = awaitExit();
    ASSERT_TRUE(status.has_value()) << "Esc did not end the program";
    EXPECT_EQ(*status, 1);

    // The script's keys first, then the typed ones, extended keys by name, with pauses between.
    const std::string log = ripplex::readWhole(folder + "/keys.txt");
    EXPECT_EQ(log.rfind("+5 d", 0), 0u) << log;
    std::istringstream words(log);
    std::set<std::string> tokens{std::istream_iterator<std::string>(words), {}};
    for (const char* token : {"l", "up", "space", "n", "s", "right", "a", "esc"}) {
        EXPECT_EQ(tokens.count(token), 1u) << token << " not in\n" << log;
    }
    EXPECT_GE(std::count(log.begin(), log.end(), '+'), 4) << log;
    ripplex::RunResult replay = ripplex::runRipplex({"-ci"}, "@" + folder + "/keys.txt");
    ASSERT_TRUE(replay.finished);
    EXPECT_EQ(replay.status, 1);
    const std::string capture = ripplex::readWhole(folder + "/window.png");
    ASSERT_FALSE(capture.empty());
    EXPECT_TRUE(ripplex::readWhole(replay.capture) == capture) << "the replay's capture differs";
    const std::string out = ripplex::readWhole(folder + "/stdout.txt");
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(replay.out, out);
}

} // namespace
