// The terminal display against a pseudo-terminal that plays a hostile terminal: one that never
// answers the graphics query while a signal comes, one that stops reading, one whose late
// answers come in pieces. The terminal's settings are read after every end.
#include "tests/support/child_process.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string DEVICE_ATTRIBUTES_QUERY = "\x1b[c"; // the query's last part

// "+N esc\n": a pause, then Esc, and no other key.
bool isPauseThenEsc(const std::string& log) {
    const std::string end = " esc\n";
    if (log.size() <= end.size() + 1 || log[0] != '+' ||
        log.compare(log.size() - end.size(), end.size(), end) != 0) {
        return false;
    }
    const std::string count = log.substr(1, log.size() - end.size() - 1);
    return count.find_first_not_of("0123456789") == std::string::npos;
}

// Esc typed into the running program ends it as Esc does (status 1), the key log holding a pause
// and that Esc alone, the terminal's settings as they were.
void expectEscEnds(ripplex::FakeTerminal& terminal, const std::string& log, const char* what) {
    terminal.type("\x1b");
    const std::optional<int> status = terminal.awaitExit(5s);
    ASSERT_TRUE(status.has_value()) << what << ": Esc did not end it";
    EXPECT_EQ(*status, 1) << what;
    const std::string keys = ripplex::readWhole(log);
    EXPECT_TRUE(isPauseThenEsc(keys)) << what << ": " << keys;
    EXPECT_EQ(terminal.settingsChanged(), "") << what;
    std::remove(log.c_str());
}

std::vector<std::string> terminalEnvironment(const std::vector<std::string>& more = {}) {
    std::vector<std::string> env = {"RIPPLEX_DISPLAY=terminal", "TERM=xterm-256color",
                                    "PATH=/usr/bin:/bin"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// A signal, or Ctrl+C, while the program waits for the terminal's answers (echo and line
// editing off meanwhile): the end of the signal, the settings as they were.
TEST(TerminalPty, ASignalDuringTheGraphicsQueryLeavesTheSettingsAsTheyWere) {
    ScratchDir dir;
    const struct {
        const char* what;
        int signal; // 0: Ctrl+C typed
    } cases[] = {{"SIGINT", SIGINT},
                 {"SIGTERM", SIGTERM},
                 {"SIGHUP", SIGHUP},
                 {"SIGQUIT", SIGQUIT},
                 {"Ctrl+C", 0}};
    for (const auto& c : cases) {
        ripplex::FakeTerminal terminal({RIPPLEX_BINARY}, terminalEnvironment(), dir.path());
        ASSERT_TRUE(terminal.started());
        ASSERT_TRUE(terminal.readUntil(DEVICE_ATTRIBUTES_QUERY, 10s)) << c.what << ": no query";
        if (c.signal == 0) {
            terminal.type("\x03");
        } else {
            kill(terminal.pid(), c.signal);
        }
        const std::optional<int> status = terminal.awaitExit(5s);
        ASSERT_TRUE(status.has_value()) << c.what << ": did not end";
        EXPECT_EQ(*status, 128 + (c.signal == 0 ? SIGINT : c.signal)) << c.what;
        EXPECT_EQ(terminal.settingsChanged(), "") << c.what;
    }
}

// A terminal that stops reading once the program holds output back (the colour-index mode's
// lines, a screenshot's line): Esc ends the program within a second or so, and so does SIGTERM.
TEST(TerminalPty, AStalledTerminalWithHeldOutputStillEnds) {
    ScratchDir dir;
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string keysFirst; // typed a while before the end
        int endSignal;         // 0: Esc typed
    } cases[] = {
        {"-ci, Esc", {"-ci"}, "", 0},
        {"F12, Esc", {}, "\x1b[24~", 0},
        {"-ci, SIGTERM", {"-ci"}, "", SIGTERM},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {RIPPLEX_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ripplex::FakeTerminal terminal(argv, terminalEnvironment({"RIPPLEX_TERMINAL=symbols"}),
                                       dir.path());
        ASSERT_TRUE(terminal.started());
        std::this_thread::sleep_for(500ms);
        if (!c.keysFirst.empty()) {
            terminal.type(c.keysFirst);
        }
        std::this_thread::sleep_for(1000ms); // the drawing has filled what the terminal holds
        if (c.endSignal == 0) {
            terminal.type("\x1b");
        } else {
            kill(terminal.pid(), c.endSignal);
        }
        const std::optional<int> status = terminal.awaitExit(5s);
        ASSERT_TRUE(status.has_value()) << c.what << ": did not end within 5 s";
        EXPECT_EQ(*status, c.endSignal == 0 ? 1 : 128 + c.endSignal) << c.what;
        EXPECT_EQ(terminal.settingsChanged(), "") << c.what;
    }
}

// Answers that come after the query's time, in two pieces a while apart, are no keys: the
// program goes on as before (nothing typed, not ended), and the key log holds only the Esc. So
// are those whose first piece comes within the query's time, the rest after it.
TEST(TerminalPty, LateAnswersInPiecesAreNoKeys) {
    ScratchDir dir;
    const struct {
        const char* what;
        std::string first, second;
        bool firstInTime = false; // the first piece 100 ms after the query, within its 150 ms
    } cases[] = {
        {"device attributes", "\x1b[?62;", "4;22c"},
        {"graphics protocol", "\x1b_Gi=31;OK", "\x1b\\"},
        {"cell size", "\x1b[6;20", ";10t"},
        {"device attributes begun in time", "\x1b[?62;", "4;22c", true},
        {"only their Esc in time", "\x1b", "[?62;4;22c", true},
    };
    for (const auto& c : cases) {
        const std::string log = dir.file("keys.txt");
        ripplex::FakeTerminal terminal({RIPPLEX_BINARY},
                                       terminalEnvironment({"RIPPLEX_KEYLOG=" + log}), dir.path());
        ASSERT_TRUE(terminal.started());
        ASSERT_TRUE(terminal.readUntil(DEVICE_ATTRIBUTES_QUERY, 10s)) << c.what << ": no query";
        terminal.readFor(c.firstInTime ? 100ms : 400ms); // or the query's time is up
        terminal.type(c.first);
        terminal.readFor(c.firstInTime ? 250ms : 300ms);
        terminal.type(c.second);
        terminal.readFor(300ms);
        EXPECT_TRUE(terminal.running()) << c.what << ": ended by the answer";
        ASSERT_NO_FATAL_FAILURE(expectEscEnds(terminal, log, c.what));
    }
}

// Esc followed at once by a key (how terminals send Alt with it) is not Esc, whether the two
// come in one read or a moment apart within the escape wait; a lone Esc still is, once nothing
// has followed it for that wait. The key log holds only the last Esc.
TEST(TerminalPty, AltKeysAreNotEscAndALoneEscIs) {
    ScratchDir dir;
    const struct {
        const char* what;
        std::string first, second; // the second typed 10 ms after the first
    } cases[] = {
        {"Alt+Enter", "\x1b\r", ""},
        {"Alt+Enter in two reads", "\x1b", "\r"},
        {"Alt+x", "\x1bx", ""},
        {"Alt+x in two reads", "\x1b", "x"},
        {"Alt+Esc, Alt+O, Alt+[", "\x1b\x1b\x1bO\x1b[", ""},
    };
    for (const auto& c : cases) {
        const std::string log = dir.file("keys.txt");
        ripplex::FakeTerminal terminal(
            {RIPPLEX_BINARY},
            terminalEnvironment({"RIPPLEX_KEYLOG=" + log, "RIPPLEX_TERMINAL=symbols"}), dir.path());
        ASSERT_TRUE(terminal.started());
        terminal.readFor(1000ms); // the picture is up
        terminal.type(c.first);
        if (!c.second.empty()) {
            std::this_thread::sleep_for(10ms);
            terminal.type(c.second);
        }
        terminal.readFor(500ms);
        EXPECT_TRUE(terminal.running()) << c.what << ": ended as by Esc";
        ASSERT_NO_FATAL_FAILURE(expectEscEnds(terminal, log, c.what));
    }
}

// A terminal that cannot place the cursor (TERM=dumb, as in an editor's shell buffer, or TERM
// unset) is never drawn on: asked for, the terminal display is refused with the reason (status
// 2, as for any display that cannot be had); auto runs headless there, and the terminal gets
// no escape sequence at all.
TEST(TerminalPty, ATerminalThatCannotPlaceTheCursorIsNotDrawnOn) {
    ScratchDir dir;
    const struct {
        const char* what;
        std::vector<std::string> term;
        std::string reason;
    } cases[] = {
        {"TERM=dumb", {"TERM=dumb"}, "the terminal (TERM=\"dumb\") cannot place the cursor"},
        {"TERM unset", {}, "TERM is not set: the terminal may not be able to place the cursor"},
        {"TERM empty",
         {"TERM="},
         "TERM is not set: the terminal may not be able to place the cursor"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> env = c.term;
        env.push_back("PATH=/usr/bin:/bin");
        std::vector<std::string> asked = env;
        asked.push_back("RIPPLEX_DISPLAY=terminal");
        ripplex::FakeTerminal refused({RIPPLEX_BINARY}, asked, dir.path());
        ASSERT_TRUE(refused.started());
        refused.readToEnd(5s);
        EXPECT_EQ(refused.awaitExit(5s), std::optional<int>(2)) << c.what;
        EXPECT_EQ(refused.seen(), "ripplex: RIPPLEX_DISPLAY=\"terminal\": " + c.reason + "\r\n")
            << c.what;

        env.push_back("RIPPLEX_KEYS=+10 esc");
        ripplex::FakeTerminal automatic({RIPPLEX_BINARY}, env, dir.path());
        ASSERT_TRUE(automatic.started());
        automatic.readToEnd(20s);
        EXPECT_EQ(automatic.awaitExit(10s), std::optional<int>(1)) << c.what;
        EXPECT_EQ(automatic.seen().find('\x1b'), std::string::npos)
            << c.what << ": " << testing::PrintToString(automatic.seen().substr(0, 200));
    }
}

// The gifs in a folder (not the hidden staging files).
std::vector<std::string> gifsIn(const ScratchDir& dir) {
    std::vector<std::string> gifs;
    for (const std::string& name : dir.names()) {
        if (name.size() > 4 && name[0] != '.' && name.substr(name.size() - 4) == ".gif") {
            gifs.push_back(name);
        }
    }
    return gifs;
}

// F9 held down: the terminal sends it 20 times in a second. That is one press (a recording
// starts); pressed again after a pause, it stops: one recording in all.
TEST(TerminalPty, AHeldKeyIsOnePress) {
    ScratchDir dir;
    ripplex::FakeTerminal terminal({RIPPLEX_BINARY},
                                   terminalEnvironment({"RIPPLEX_TERMINAL=symbols"}), dir.path());
    ASSERT_TRUE(terminal.started());
    terminal.readFor(1000ms);
    for (int i = 0; i < 20; ++i) {
        terminal.type("\x1b[20~");
        terminal.readFor(50ms);
    }
    terminal.readFor(1000ms);
    terminal.type("\x1b[20~");
    for (int i = 0; i < 100 && gifsIn(dir).empty(); ++i) {
        terminal.readFor(50ms);
    }
    terminal.readFor(500ms);
    terminal.type("\x1b");
    EXPECT_EQ(terminal.awaitExit(5s), std::optional<int>(1));
    EXPECT_EQ(gifsIn(dir), std::vector<std::string>{"ripplex-0001.gif"});
}

} // namespace
