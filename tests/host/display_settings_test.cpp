/*
 * Checks how RIPPLEX_ environment variables become host settings, and what a real start-up does
 * with them. The first tests parse given name and value pairs through readFrom in this process and
 * look at the settings or the message. The later ones run host::startUp in a child process made by
 * EXPECT_EXIT, since it does not return and the environment is changed on the way. The child's
 * entry function hands back the machine speed as its exit code, so the parent can read the pacing
 * chosen from the exit status, and any notice from stderr.
 */
#include "host/host_start.h"
#include "host/pacing.h"
#include "host/settings.h"
#include "host/terminal_text.h"
#include "pc/pc.h"
#include "tests/host/settings_from.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace {

TEST(DisplaySettings, DefaultsAndGoodValues) {
    std::string message;
    std::optional<host::Settings> defaults = readFrom({}, message);
    ASSERT_TRUE(defaults.has_value());
    EXPECT_FALSE(defaults->fps.has_value());
    EXPECT_TRUE(defaults->recordPath.empty());
    EXPECT_EQ(defaults->recordFrames, 1000u);
    EXPECT_FALSE(defaults->aspect);
    EXPECT_FALSE(defaults->squarePixels);
    EXPECT_FALSE(defaults->integerScale);

    // A speed of 0 is a value in its own right, distinct from the empty optional that an unset
    // variable leaves.
    std::optional<host::Settings> set = readFrom({{"RIPPLEX_DISPLAY", "auto"},
                                                  {"RIPPLEX_FPS", "0"},
                                                  {"RIPPLEX_RECORD", "out/run.gif"},
                                                  {"RIPPLEX_RECORD_FRAMES", "100000"},
                                                  {"RIPPLEX_ASPECT", "1"},
                                                  {"RIPPLEX_PIXELS", "square"},
                                                  {"RIPPLEX_SCALE", "integer"}},
                                                 message);
    ASSERT_TRUE(set.has_value()) << message;
    EXPECT_EQ(set->display, "auto");
    EXPECT_EQ(set->fps, 0u);
    EXPECT_EQ(set->recordPath, "out/run.gif");
    EXPECT_EQ(set->recordFrames, 100000u);
    EXPECT_TRUE(set->aspect);
    EXPECT_TRUE(set->squarePixels);
    EXPECT_TRUE(set->integerScale);

    // Spells out the off choices and the other ends of the ranges: speed runs 0 to 1000, recorded
    // frames 1 to 100000.
    std::optional<host::Settings> other = readFrom({{"RIPPLEX_FPS", "1000"},
                                                    {"RIPPLEX_ASPECT", "0"},
                                                    {"RIPPLEX_PIXELS", "4:3"},
                                                    {"RIPPLEX_SCALE", "fit"},
                                                    {"RIPPLEX_RECORD_FRAMES", "1"}},
                                                   message);
    ASSERT_TRUE(other.has_value()) << message;
    EXPECT_EQ(other->fps, 1000u);
    EXPECT_EQ(other->recordFrames, 1u);
    EXPECT_FALSE(other->aspect);
    EXPECT_FALSE(other->squarePixels);
    EXPECT_FALSE(other->integerScale);
}

TEST(DisplaySettings, BadValuesGiveOneLineNamingVariableAndValue) {
    // Numbers just past each limit (1001, 0 and 100001), trailing or leading characters, empty
    // text, and a value too big for 32 bits.
    const std::pair<const char*, const char*> cases[] = {
        {"RIPPLEX_FPS", "-1"},
        {"RIPPLEX_FPS", "1001"},
        {"RIPPLEX_FPS", "30fps"},
        {"RIPPLEX_FPS", " 30"},
        {"RIPPLEX_FPS", ""},
        {"RIPPLEX_FPS", "99999999999"},
        {"RIPPLEX_RECORD", ""},
        {"RIPPLEX_RECORD_FRAMES", "0"},
        {"RIPPLEX_RECORD_FRAMES", "100001"},
        {"RIPPLEX_ASPECT", "maybe"},
        {"RIPPLEX_ASPECT", "2"},
        {"RIPPLEX_PIXELS", "wide"},
        {"RIPPLEX_SCALE", "nearest"},
        {"RIPPLEX_SCALE", "\x1b[2J"},
    };
    for (const auto& [name, value] : cases) {
        std::string message;
        EXPECT_FALSE(readFrom({{name, value}}, message).has_value()) << name << "=" << value;
        // The value is expected in its escaped form, so the ESC in the last case must not reach
        // the terminal raw.
        const std::string start =
            std::string("ripplex: ") + name + "=\"" + host::escapeForTerminal(value) + "\": ";
        // rfind from position 0 can match only at the start, which makes this a prefix test; the
        // next check wants a reason after the prefix.
        EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        EXPECT_GT(message.size(), start.size()) << message;
        EXPECT_EQ(message.find_first_of("\n\x1b"), std::string::npos) << message;
    }
}

// The real start-up in a child, headless.
[[noreturn]] void startWith(const Environment& env, int (*entry)(int, char**)) {
    // The child inherits the environment of whoever runs the tests; these would otherwise leak
    // into the result.
    for (const char* name : {"RIPPLEX_DISPLAY", "RIPPLEX_KEYS", "RIPPLEX_CAPTURE", "RIPPLEX_FPS",
                             "RIPPLEX_RECORD", "RIPPLEX_RECORD_FRAMES", "RIPPLEX_ASPECT"}) {
        unsetenv(name);
    }
    // Set before env is applied, so that a caller's own RIPPLEX_DISPLAY replaces it.
    setenv("RIPPLEX_DISPLAY", "none", 1);
    for (const auto& [name, value] : env) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    static char name[] = "ripplex";
    static char* argv[] = {name, nullptr};
    host::startUp(1, argv, entry);
}

int entryGivingSpeed(int, char**) {
    // An exit status keeps only the low 8 bits, so the speeds tested this way must stay below 256.
    return static_cast<int>(host::machineSpeed());
}

TEST(DisplaySettings, MachineSpeedIsUnpacedHeadlessUnlessSet) {
    // The pattern ^$ also demands that nothing was written to stderr.
    EXPECT_EXIT(startWith({}, entryGivingSpeed), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(startWith({{"RIPPLEX_FPS", "7"}}, entryGivingSpeed), ::testing::ExitedWithCode(7),
                "^$");
}

// No display asked for and none in reach: without a script, capture or recording the run is paced
// as on a display, after one line that says so; with a script nothing changes.
[[noreturn]] void startUnreachable(const Environment& env) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Standard input must not be a terminal either, or one would be in reach.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) {
        // A code no test expects, so a failed set-up cannot pass for a result.
        std::_Exit(125);
    }
    Environment automatic = env;
    automatic.emplace("RIPPLEX_DISPLAY", "auto");
    startWith(automatic, entryGivingSpeed);
}

TEST(DisplaySettings, AnUnattendedHeadlessRunIsPacedAfterANotice) {
    // Clearing the variables in the child would not hide a graphics device.
    if (access("/dev/dri", F_OK) == 0 || std::getenv("SDL_VIDEODRIVER") != nullptr) {
        GTEST_SKIP() << "a display is in reach here (/dev/dri or SDL_VIDEODRIVER)";
    }
    EXPECT_EXIT(startUnreachable({}), ::testing::ExitedWithCode(30),
                "^ripplex: no graphical display or terminal here: running headless, showing "
                "nothing, 30 passes a second, until a signal ends it[^\n]*\n$");
    EXPECT_EXIT(startUnreachable({{"RIPPLEX_KEYS", "esc"}}), ::testing::ExitedWithCode(0), "^$");
}

TEST(DisplaySettings, ARecordingThatCannotBeWrittenIsRefusedBeforeTheProgram) {
    ScratchDir dir;
    const std::string missing = dir.file("missing/run.gif");
    // Exit code 2 shows the entry was not reached: it would have returned the headless speed, 0.
    EXPECT_EXIT(
        startWith({{"RIPPLEX_RECORD", missing}}, entryGivingSpeed), ::testing::ExitedWithCode(2),
        "^ripplex: RIPPLEX_RECORD=\"[^\n]*missing/run.gif\": cannot write there: [^\n]+\n$");
    EXPECT_EXIT(startWith({{"RIPPLEX_RECORD", dir.path().string()}}, entryGivingSpeed),
                ::testing::ExitedWithCode(2), "cannot write there: is a folder\n$");
    // The child works on the same folder, so a leftover probe file would show here.
    EXPECT_TRUE(dir.names().empty());
}

} // namespace
