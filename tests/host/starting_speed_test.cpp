/*
 * Checks which speed the machine starts at, given the environment and whether a display opened,
 * and which notice goes with it. Each table row is read into settings, its speed is set as the
 * machine's, and the notice is captured in a temporary file and read back. The speed set outlives
 * a row, so pacing is reset after the last one.
 */
#include "host/pacing.h"
#include "host/starting_speed.h"
#include "tests/host/settings_from.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct SpeedCase {
    const char* name;
    Environment env;
    bool displayOpened;
    // Passes a second, where 0 means unpaced.
    std::uint32_t speed;
    const char* notice; // a part of the notice, or null for none
};

// Everything the notice was given, read back from a temporary file.
std::string readAll(std::FILE* file) {
    std::string text;
    // The file was just written, so its position is at the end; the rewind also allows the switch
    // from writing to reading.
    std::rewind(file);
    // An int, so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

TEST(Headless, StartingSpeedAndNotice) {
    // Without a display and with no pace given, a key script, capture or recording runs unpaced
    // and silently; RIPPLEX_FPS=7 beside a script changes the speed to 7 but brings no notice.
    const SpeedCase cases[] = {
        {"nothing set", {}, false, 30, "30 passes a second"},
        {"auto asked", {{"RIPPLEX_DISPLAY", "auto"}}, false, 30, "30 passes a second"},
        {"own pace", {{"RIPPLEX_FPS", "5"}}, false, 5, "5 passes a second"},
        {"unpaced asked", {{"RIPPLEX_FPS", "0"}}, false, 0, "unpaced"},
        {"empty key script", {{"RIPPLEX_KEYS", ""}}, false, 30, "30 passes a second"},
        {"key script", {{"RIPPLEX_KEYS", "+5 esc"}}, false, 0, nullptr},
        {"capture", {{"RIPPLEX_CAPTURE", "end.png"}}, false, 0, nullptr},
        {"recording", {{"RIPPLEX_RECORD", "run.gif"}}, false, 0, nullptr},
        {"key script, own pace",
         {{"RIPPLEX_KEYS", "esc"}, {"RIPPLEX_FPS", "7"}},
         false,
         7,
         nullptr},
        {"none asked", {{"RIPPLEX_DISPLAY", "none"}}, false, 0, nullptr},
        {"a display", {}, true, 30, nullptr},
        {"a display, unpaced", {{"RIPPLEX_FPS", "0"}}, true, 0, nullptr},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        std::optional<host::Settings> settings = readFrom(c.env, message);
        ASSERT_TRUE(settings.has_value()) << message;
        std::FILE* notices = std::tmpfile();
        ASSERT_NE(notices, nullptr);
        host::setMachineSpeed(host::startingSpeed(*settings, c.displayOpened, notices));
        const std::string said = readAll(notices);
        std::fclose(notices);
        EXPECT_EQ(host::machineSpeed(), c.speed);
        if (c.notice == nullptr) {
            EXPECT_EQ(said, "");
            continue;
        }
        // One line, saying what runs and how to choose a display.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        // This also catches an empty notice, which passes the check above because both of its
        // sides are then npos.
        EXPECT_NE(said.find("running headless"), std::string::npos) << said;
        EXPECT_NE(said.find(c.notice), std::string::npos) << said;
        EXPECT_NE(said.find("RIPPLEX_DISPLAY=wayland, window, terminal or none"), std::string::npos) << said;
    }
    host::resetPacing();
}

} // namespace
