/*
 * Checks how the RIPPLEX_ variables become host::Settings and how start-up acts on them. The
 * Settings tests hand readFrom a made-up map, so the process's own environment plays no part, and
 * look at the values or the error line that come back. The StartUp tests run host::startUp in a
 * child process with a small entry function, whose exit status and standard error show what
 * reached the program. What startWith does to the environment stays in that child, so no case
 * affects the next.
 */
#include "host/host_start.h"
#include "host/display/terminal/display_terminal.h"
#include "host/settings.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/host/settings_from.h"
#include "tests/support/png_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

TEST(Settings, DefaultsWhenNothingIsSet) {
    std::string message;
    std::optional<host::Settings> settings = readFrom({}, message);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->display, "auto");
    EXPECT_TRUE(settings->keys.empty());
    EXPECT_TRUE(settings->capturePath.empty());
    EXPECT_EQ(settings->memoryMiB, 1024u);
    // given holds what was set, not what is in force: the defaults checked above leave no entry in
    // it.
    EXPECT_TRUE(settings->given.empty());
}

TEST(Settings, TerminalProtocolsByName) {
    // An unset protocol stands for auto, which is a valid name that picks no protocol.
    const std::pair<const char*, std::optional<host::TerminalProtocol>> cases[] = {
        {"auto", std::nullopt},
        {"symbols", host::TerminalProtocol::symbols},
        {"sixel", host::TerminalProtocol::sixel},
        {"kitty", host::TerminalProtocol::kitty},
        {"iterm2", host::TerminalProtocol::iterm2},
    };
    for (const auto& [name, protocol] : cases) {
        std::string message;
        std::optional<host::Settings> settings = readFrom({{"RIPPLEX_TERMINAL", name}}, message);
        ASSERT_TRUE(settings.has_value()) << name << ": " << message;
        // given is keyed by the setting's short name in lower case, not by the variable's name,
        // and keeps the text as it was written.
        EXPECT_EQ(settings->given.at("terminal").value, name);
        // The result is an optional within an optional. The outer one is empty for an unknown
        // name; for auto it is filled and the inner one is empty. Testing the inner value alone
        // would confuse the two.
        const auto parsed = host::parseTerminalProtocol(name);
        ASSERT_TRUE(parsed.has_value()) << name;
        EXPECT_EQ(*parsed, protocol) << name;
    }
    // Names are matched with their case, so Sixel is unknown though sixel is not.
    EXPECT_FALSE(host::parseTerminalProtocol("Sixel").has_value());
}

TEST(Settings, GoodValuesAreTaken) {
    std::string message;
    // 1048576 is the largest memory taken, and 1, tried at the end, the smallest. The bad values
    // in the next test lie just outside, at 1048577 and 0.
    std::optional<host::Settings> settings = readFrom({{"RIPPLEX_DISPLAY", "none"},
                                                       {"RIPPLEX_KEYS", "a +2 up"},
                                                       {"RIPPLEX_CAPTURE", "out/shot.png"},
                                                       {"RIPPLEX_MEMORY", "1048576"}},
                                                      message);
    ASSERT_TRUE(settings.has_value()) << message;
    // Three words make four entries: the letter, the wait, and two for the up key, which a program
    // reads as a zero followed by scan code 72.
    ASSERT_EQ(settings->keys.size(), 4u);
    EXPECT_FALSE(settings->keys[0].isWait);
    EXPECT_EQ(settings->keys[0].value, 'a');
    EXPECT_TRUE(settings->keys[1].isWait);
    EXPECT_EQ(settings->keys[1].value, 2u);
    EXPECT_EQ(settings->keys[2].value, 0u);
    EXPECT_EQ(settings->keys[3].value, 72u);
    EXPECT_EQ(settings->capturePath, "out/shot.png");
    EXPECT_EQ(settings->memoryMiB, 1048576u);
    ASSERT_TRUE(readFrom({{"RIPPLEX_MEMORY", "1"}}, message).has_value());
}

TEST(Settings, BadValuesGiveOneLineNamingVariableAndValue) {
    // Each message must start with the variable and its value, made printable: control bytes and
    // bytes above ASCII appear as \x and two digits, and quotes and backslashes get a backslash
    // before them. In the keys the newline after esc parts two words as a space would, so the bad
    // key named is \xff alone. A number must be digits from end to end: a sign, a leading space or
    // a unit is refused, and so is one too long for an integer.
    const std::pair<Environment, std::string> cases[] = {
        {{{"RIPPLEX_DISPLAY", "sdl"}}, "ripplex: RIPPLEX_DISPLAY=\"sdl\": "},
        {{{"RIPPLEX_DISPLAY", ""}}, "ripplex: RIPPLEX_DISPLAY=\"\": "},
        {{{"RIPPLEX_DISPLAY", "NONE"}}, "ripplex: RIPPLEX_DISPLAY=\"NONE\": "},
        {{{"RIPPLEX_DISPLAY", "\x1b]0;owned\x07"}},
         "ripplex: RIPPLEX_DISPLAY=\"\\x1b]0;owned\\x07\": "},
        {{{"RIPPLEX_KEYS", "a #256"}}, "ripplex: RIPPLEX_KEYS=\"a #256\": bad key \"#256\""},
        {{{"RIPPLEX_KEYS", "esc\n\xff"}},
         "ripplex: RIPPLEX_KEYS=\"esc\\x0a\\xff\": bad key \"\\xff\""},
        {{{"RIPPLEX_KEYS", "\"q\\"}}, "ripplex: RIPPLEX_KEYS=\"\\\"q\\\\\": bad key \"\\\"q\\\\\""},
        {{{"RIPPLEX_CAPTURE", ""}}, "ripplex: RIPPLEX_CAPTURE=\"\": "},
        {{{"RIPPLEX_MEMORY", "0"}}, "ripplex: RIPPLEX_MEMORY=\"0\": "},
        {{{"RIPPLEX_MEMORY", "1048577"}}, "ripplex: RIPPLEX_MEMORY=\"1048577\": "},
        {{{"RIPPLEX_MEMORY", "99999999999999999999999"}}, "ripplex: RIPPLEX_MEMORY=\"9999"},
        {{{"RIPPLEX_MEMORY", "-1"}}, "ripplex: RIPPLEX_MEMORY=\"-1\": "},
        {{{"RIPPLEX_MEMORY", "64M"}}, "ripplex: RIPPLEX_MEMORY=\"64M\": "},
        {{{"RIPPLEX_MEMORY", " 64"}}, "ripplex: RIPPLEX_MEMORY=\" 64\": "},
        {{{"RIPPLEX_MEMORY", ""}}, "ripplex: RIPPLEX_MEMORY=\"\": "},
        {{{"RIPPLEX_TERMINAL", "vt340"}},
         "ripplex: RIPPLEX_TERMINAL=\"vt340\": unknown terminal graphics (use auto, symbols, "
         "sixel, kitty or iterm2)"},
        {{{"RIPPLEX_TERMINAL", "Sixel"}}, "ripplex: RIPPLEX_TERMINAL=\"Sixel\": "},
        {{{"RIPPLEX_TERMINAL", ""}}, "ripplex: RIPPLEX_TERMINAL=\"\": "},
    };
    for (const auto& [env, start] : cases) {
        std::string message;
        EXPECT_FALSE(readFrom(env, message).has_value()) << start;
        EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        // Checked byte by byte, as a terminal would act on a control byte that came through
        // unescaped.
        for (char c : message) {
            unsigned char byte = static_cast<unsigned char>(c);
            ASSERT_TRUE(byte >= 0x20 && byte < 0x7F) << message;
        }
    }
}

// A huge setting and a huge bad token are shown by their first bytes and their length, so
// that one message line stays readable.
TEST(Settings, HugeValuesAreShortenedInTheMessage) {
    // 60000 spaces, the four characters of "esc " and 50000 letters make the 110004 bytes the
    // message must give. Since esc is a good key, the fault is the long word after it, which is
    // shortened and measured by itself.
    const std::string script = std::string(60000, ' ') + "esc " + std::string(50000, 'z');
    std::string message;
    EXPECT_FALSE(readFrom({{"RIPPLEX_KEYS", script}}, message).has_value());
    EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
    EXPECT_EQ(message.rfind("ripplex: RIPPLEX_KEYS=\"" + std::string(64, ' ') +
                                "\"... (110004 bytes): bad key \"" + std::string(64, 'z') +
                                "\"... (50000 bytes) (use",
                            0),
              0u)
        << message.substr(0, 400);
}

// The real start-up, run in a child with a clean set of RIPPLEX_ variables, no graphical
// display and no terminal, so that the automatic display is none.
void clearSettings() {
    for (const char* name : {"RIPPLEX_DISPLAY", "RIPPLEX_KEYS", "RIPPLEX_KEYLOG", "RIPPLEX_CAPTURE",
                             "RIPPLEX_MEMORY", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        unsetenv(name);
    }
    // A null result means standard input could not be replaced. Aborting then ends the child by a
    // signal, which no expected exit status matches, so the test fails instead of running with the
    // wrong input.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) {
        std::abort();
    }
}

// The line on standard error shows that the program was reached. Where a setting is refused, it
// would break the pattern, which allows for the error line only.
int entryThatTalks(int, char**) {
    std::fputs("entry ran\n", stderr);
    return 0;
}

// Shows that both argc and argv arrive: the last argument goes to standard error and the count
// becomes the exit status.
int entryReturningArgc(int argc, char** argv) {
    std::fprintf(stderr, "%s", argv[argc - 1]);
    return argc;
}

// The sum does not depend on which call is made first, an order C++ leaves open.
int entryReturningKey(int, char**) {
    return pcReadKey() + pcReadKey();
}

// Turns the answer into a status: 40 when the memory was refused, 41 when it was given. Neither is
// a status that start-up itself is expected to end with here.
int entryTryingTwoMiB(int, char**) {
    void* block = pcMalloc(std::size_t{2} << 20);
    return block == nullptr ? 40 : 41;
}

// A row in mode 13h is 320 pixels, so byte 321 is the second pixel of the second row.
int entryDrawing(int, char**) {
    pcSetVideoMode(PC_MODE_13H);
    pcFrameMemory()[321] = 7;
    return 6;
}

// Runs in the child of an EXPECT_EXIT and does not come back, as startUp ends the process. The
// clearing has to come before the case's variables are set, or it would remove them again.
[[noreturn]] void startWith(const Environment& env, int (*entry)(int, char**)) {
    clearSettings();
    for (const auto& [name, value] : env) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    static char name[] = "ripplex";
    static char option[] = "-ci";
    // Ends with a null pointer, as main's argv does; the count of 2 passed below leaves it out.
    static char* argv[] = {name, option, nullptr};
    host::startUp(2, argv, entry);
}

TEST(StartUp, BadSettingEndsWithStatusTwoBeforeTheProgram) {
    // The patterns run from the start of the output to its end, and [^\n]* cannot cross a line, so
    // each allows exactly one line. The last case spells one file in two ways, same.png and
    // ./same.png: the clash is found by the file meant and not by comparing the text.
    const std::pair<Environment, const char*> cases[] = {
        {{{"RIPPLEX_MEMORY", "0"}}, "^ripplex: RIPPLEX_MEMORY=\"0\": [^\n]*\n$"},
        {{{"RIPPLEX_KEYS", "esc f13"}}, "^ripplex: RIPPLEX_KEYS=\"esc f13\": [^\n]*f13[^\n]*\n$"},
        {{{"RIPPLEX_DISPLAY", "x11"}}, "^ripplex: RIPPLEX_DISPLAY=\"x11\": [^\n]*\n$"},
        {{{"RIPPLEX_DISPLAY", "window"}},
         "^ripplex: RIPPLEX_DISPLAY=\"window\": no graphical display [^\n]*\n$"},
        {{{"RIPPLEX_DISPLAY", "window"}, {"SDL_VIDEODRIVER", "nonexistent"}},
         "^ripplex: RIPPLEX_DISPLAY=\"window\": no graphical display [^\n]*\n$"},
        {{{"RIPPLEX_DISPLAY", "terminal"}},
         "^ripplex: RIPPLEX_DISPLAY=\"terminal\": [^\n]*terminal\n$"},
        {{{"RIPPLEX_CAPTURE", ""}, {"RIPPLEX_KEYS", "a"}},
         "^ripplex: RIPPLEX_CAPTURE=\"\": [^\n]*\n$"},
        {{{"RIPPLEX_KEYS", "@/nonexistent/keys"}},
         "^ripplex: RIPPLEX_KEYS=\"@/nonexistent/keys\": cannot read [^\n]*\n$"},
        {{{"RIPPLEX_KEYLOG", ""}}, "^ripplex: RIPPLEX_KEYLOG=\"\": empty path\n$"},
        {{{"RIPPLEX_KEYLOG", "/nonexistent/log"}},
         "^ripplex: RIPPLEX_KEYLOG=\"/nonexistent/log\": cannot write there: [^\n]*\n$"},
        {{{"RIPPLEX_KEYLOG", "same.png"}, {"RIPPLEX_CAPTURE", "./same.png"}},
         "^ripplex: RIPPLEX_KEYLOG=\"same.png\": names the same file as [^\n]*\n$"},
    };
    for (const auto& [env, pattern] : cases) {
        EXPECT_EXIT(startWith(env, entryThatTalks), ::testing::ExitedWithCode(2), pattern);
    }
    // The key log never replaces the script it replays.
    ScratchDir dir;
    const std::string script = dir.file("session.keys");
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("a +2 esc\n", file);
    // Closed before the child starts, so that the script is complete on disk. It is a valid one,
    // which leaves the shared path as the only thing to refuse.
    std::fclose(file);
    EXPECT_EXIT(
        startWith({{"RIPPLEX_KEYS", "@" + script}, {"RIPPLEX_KEYLOG", script}}, entryThatTalks),
        ::testing::ExitedWithCode(2),
        "^ripplex: RIPPLEX_KEYLOG=\"[^\n]*session.keys\": names the same file as [^\n]*\n$");
}

TEST(StartUp, ProgramRunsWithTheSettingsApplied) {
    // Status 2 is also what a refused setting gives; the text -ci, and nothing else, shows that
    // here it is argc.
    EXPECT_EXIT(startWith({{"RIPPLEX_DISPLAY", "none"}}, entryReturningArgc),
                ::testing::ExitedWithCode(2), "^-ci$");
    // The keys 3 and 4 add up to 7, and the wait between them must not be handed to the program as
    // a key.
    EXPECT_EXIT(startWith({{"RIPPLEX_KEYS", "#3 +4 #4"}}, entryReturningKey),
                ::testing::ExitedWithCode(7), "^$");
    // The program still ends with its own status, 40. The line on standard error is added because
    // a request was refused, and it names the size that would have been enough; with 3 MiB, below,
    // nothing is said.
    EXPECT_EXIT(
        startWith({{"RIPPLEX_DISPLAY", "none"}, {"RIPPLEX_MEMORY", "1"}}, entryTryingTwoMiB),
        ::testing::ExitedWithCode(40),
        "^ripplex: the emulated machine had 1 MiB; the program asked for 2 MiB in all: "
        "RIPPLEX_MEMORY=2 gives it that\n$");
    EXPECT_EXIT(
        startWith({{"RIPPLEX_DISPLAY", "none"}, {"RIPPLEX_MEMORY", "3"}}, entryTryingTwoMiB),
        ::testing::ExitedWithCode(41), "^$");
    EXPECT_EXIT(startWith({{"RIPPLEX_DISPLAY", "none"}}, entryThatTalks),
                ::testing::ExitedWithCode(0), "^entry ran\n$");

    ScratchDir dir;
    std::string path = dir.file("start.png");
    // The capture is written as the program ends, whatever its status, so the picture is there for
    // the parent to read once the child is gone.
    EXPECT_EXIT(startWith({{"RIPPLEX_CAPTURE", path}}, entryDrawing), ::testing::ExitedWithCode(6),
                "^$");
    IndexedPng png;
    std::string error;
    ASSERT_TRUE(readIndexedPng(path, png, error)) << error;
    EXPECT_EQ(png.indices[321], 7);
    // The neighbour on the left was not drawn; a picture shifted by one pixel would fail here or
    // on the line above.
    EXPECT_EQ(png.indices[320], 0);
}

} // namespace
