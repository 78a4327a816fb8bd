/*
 * Checks how a terminal's graphics protocol is chosen: from environment variables, from a protocol
 * asked for by hand, and from the answers to a query. A pseudo-terminal, with a thread on its
 * master side when it has to answer, stands in for the terminal, so the query passes through real
 * file descriptors. The result also carries keys typed meanwhile and whether answers may still
 * come, and the last test hands it on to the filter for late answers. That filter keeps unfinished
 * sequences from one call to the next and takes the time as an argument, so its tests need not
 * sleep.
 */
#include "host/display/terminal/terminal_detect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using host::TerminalProtocol;

// An environment as execve takes it.
class Environment {
  public:
    Environment(std::initializer_list<std::string> entries) : entries_(entries) {}
    // The pointers are rebuilt from this object's own strings at each call, so a copy, as made for
    // the table below, does not point into the original. The array returned holds until the next
    // call or the end of the object.
    const char* const* envp() const {
        pointers_.clear();
        for (const std::string& entry : entries_) {
            pointers_.push_back(entry.c_str());
        }
        // The null ends the list as execve expects; with no entries it is the only element.
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

  private:
    std::vector<std::string> entries_;
    // Mutable because the const envp() fills it; a member because the array must outlive that
    // call.
    mutable std::vector<const char*> pointers_;
};

TEST(TerminalDetect, TheEnvironmentNamesTheProtocol) {
    // A nullopt means the environment does not decide. KITTY_WINDOW_ID, TERM_PROGRAM and
    // LC_TERMINAL each settle the protocol where TERM=xterm-256color alone leaves it open.
    const std::pair<Environment, std::optional<TerminalProtocol>> cases[] = {
        {{"TERM=xterm-kitty"}, TerminalProtocol::kitty},
        {{"TERM=xterm-256color", "KITTY_WINDOW_ID=3"}, TerminalProtocol::kitty},
        {{"TERM=xterm-256color", "TERM_PROGRAM=WezTerm"}, TerminalProtocol::sixel},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, TerminalProtocol::iterm2},
        {{"TERM=xterm-256color", "LC_TERMINAL=iTerm2"}, TerminalProtocol::iterm2},
        {{"TERM=foot"}, TerminalProtocol::sixel},
        {{"TERM=mlterm"}, TerminalProtocol::sixel},
        {{"TERM=xterm"}, std::nullopt}, // xterm shows sixels only when started for them
        {{"TERM=xterm-256color"}, std::nullopt},
        {{"TERM=linux"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [environment, expected] : cases) {
        SCOPED_TRACE(environment.envp()[0] == nullptr ? "(empty)" : environment.envp()[0]);
        EXPECT_EQ(host::protocolFromEnvironment(environment.envp()), expected);
    }
}

// A terminal on a pseudo-terminal pair: the program's side, and a thread on the other side
// that answers the query with the given bytes (or never, when empty) and keeps what it was sent.
class FakeTerminal {
  public:
    // A constructor cannot return a failure, so the tests check fd() before they go on. With an
    // empty answer no thread starts, and what the program writes waits in the pseudo-terminal
    // until sent() reads it.
    explicit FakeTerminal(std::string answer) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            return;
        }
        if (!answer.empty()) {
            // The answer is captured by copy, since the parameter is gone once the constructor
            // returns while the thread still runs.
            answerer_ = std::thread([this, answer] {
                while (!stop_) {
                    pollfd ready{master_, POLLIN, 0};
                    // Waiting 20 ms at a time lets the loop notice stop_. A plain blocking read
                    // would hang the destructor's join when no query comes, as in the Linux
                    // console case below.
                    if (poll(&ready, 1, 20) <= 0) {
                        continue;
                    }
                    char buffer[256];
                    const ssize_t n = read(master_, buffer, sizeof buffer);
                    if (n <= 0) {
                        return;
                    }
                    sent_.append(buffer, static_cast<std::size_t>(n));
                    // The search covers everything received so far, so a request for device
                    // attributes split over two reads is still found. The whole answer goes out
                    // only then, after any queries sent before that request.
                    if (sent_.find("\x1b[c") != std::string::npos) {
                        EXPECT_EQ(write(master_, answer.data(), answer.size()),
                                  static_cast<ssize_t>(answer.size()));
                        return;
                    }
                }
            });
        }
    }
    // The order matters: the thread is told to stop, then joined, and only then are the
    // descriptors it uses closed. Destroying a thread that is still joinable would end the
    // program.
    ~FakeTerminal() {
        stop_ = true;
        if (answerer_.joinable()) {
            answerer_.join();
        }
        close(master_);
        close(slave_);
    }
    int fd() const { return slave_; }
    // What the program wrote, once the answerer is done (or what is still unread).
    std::string sent() {
        // The join also hands sent_ over from the thread, which appends to it without a lock.
        // stop_ is not set here, so with a non-empty answer this returns only once the query has
        // come.
        if (answerer_.joinable()) {
            answerer_.join();
        }
        char buffer[256];
        // The slave side is still open, so a blocking read would wait for more once the data ran
        // out; now it returns -1 and ends the loop.
        fcntl(master_, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
            sent_.append(buffer, static_cast<std::size_t>(n));
        }
        return sent_;
    }

  private:
    int master_ = -1, slave_ = -1;
    std::thread answerer_;
    // Atomic because the destructor sets it while the thread reads it.
    std::atomic<bool> stop_ = false;
    std::string sent_;
};

TEST(TerminalDetect, ATerminalThatAnswersNothingGetsSymbolsWithinTheTimeout) {
    FakeTerminal terminal("");
    ASSERT_GE(terminal.fd(), 0);
    const Environment xterm{"TERM=xterm"};
    const auto start = std::chrono::steady_clock::now();
    // Nothing is asked for by hand, and TERM=xterm leaves the protocol open, so only the query
    // could settle it.
    const host::TerminalGraphics graphics = host::chooseTerminalGraphics(
        std::nullopt, xterm.envp(), terminal.fd(), terminal.fd(), false, [] { return false; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(graphics.protocol, TerminalProtocol::symbols);
    EXPECT_EQ(graphics.cellWidth, 0);
    EXPECT_TRUE(graphics.answersLate); // its answers may still come, and are no keys then
    const std::string sent = terminal.sent();
    EXPECT_NE(sent.find("\x1b[c"), std::string::npos);      // device attributes
    EXPECT_NE(sent.find("\x1b_Gi=31,"), std::string::npos); // the kitty query
}

struct AnswerCase {
    const char* what;
    std::string answer;
    TerminalProtocol protocol;
    // Both 0 when the terminal did not report its cell size.
    int cellWidth, cellHeight;
    // The bytes read during the query that belong to no answer, in their order.
    std::string typed;
};

TEST(TerminalDetect, TheAnswersChooseTheProtocol) {
    // In device attributes a 4 means sixels only after the first number, which is the class. The
    // cell size answer gives the height first: 6;20;10 is a cell 10 wide and 20 high. Kitty is
    // chosen on OK, not on any reply to its query.
    const AnswerCase cases[] = {
        {"a VT340", "\x1b[?63;1;2;4;6;9;15;22c", TerminalProtocol::sixel, 0, 0, ""},
        {"a VT220", "\x1b[?62;1;2;6;22c", TerminalProtocol::symbols, 0, 0, ""},
        {"4 only as the class", "\x1b[?4c", TerminalProtocol::symbols, 0, 0, ""},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", TerminalProtocol::kitty, 0, 0, ""},
        {"kitty refusing", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62;c", TerminalProtocol::symbols,
         0, 0, ""},
        {"cell size and keys typed", "ab\x1b[A\x1b[6;20;10t\x1b[?62;4c", TerminalProtocol::sixel,
         10, 20, "ab\x1b[A"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTerminal terminal(c.answer);
        ASSERT_GE(terminal.fd(), 0);
        const Environment xterm{"TERM=xterm"};
        // The 5 s leave room for a slow machine; each answer above ends with the device
        // attributes.
        const host::TerminalGraphics graphics = host::chooseTerminalGraphics(
            std::nullopt, xterm.envp(), terminal.fd(), terminal.fd(), false, [] { return false; },
            5s);
        EXPECT_EQ(graphics.protocol, c.protocol);
        EXPECT_FALSE(graphics.passthrough);
        EXPECT_EQ(graphics.cellWidth, c.cellWidth);
        EXPECT_EQ(graphics.cellHeight, c.cellHeight);
        EXPECT_EQ(graphics.typed, c.typed);
    }
}

struct ChoiceCase {
    const char* what;
    std::optional<TerminalProtocol> asked;
    std::vector<std::string> environment;
    // What the callback replies when asked whether tmux lets sequences through.
    bool passthroughAllowed;
    std::string answer; // "" for a terminal that never answers
    TerminalProtocol protocol;
    bool passthrough;
};

TEST(TerminalDetect, TheChoiceUnderTmuxAndByHand) {
    const std::string tmuxAnswer = "\x1b[?1;2c", sixelTmuxAnswer = "\x1b[?1;2;4c";
    // Under tmux, a protocol named by the environment needs passthrough: kitty is kept where it is
    // allowed, iTerm2 falls back to symbols where it is not. A protocol asked for by hand stays in
    // either case, so sixel is chosen with passthrough although the callback says no. The Linux
    // console row offers an answer with sixels, and the expected symbols show that it plays no
    // part.
    const ChoiceCase cases[] = {
        {"kitty outside tmux, passed through",
         std::nullopt,
         {"TERM=tmux-256color", "TMUX=/tmp/s,1,0", "KITTY_WINDOW_ID=1"},
         true,
         tmuxAnswer,
         TerminalProtocol::kitty,
         true},
        {"iTerm2 outside tmux, passthrough off",
         std::nullopt,
         {"TERM=tmux-256color", "TMUX=/tmp/s,1,0", "LC_TERMINAL=iTerm2"},
         false,
         tmuxAnswer,
         TerminalProtocol::symbols,
         false},
        {"tmux drawing sixels itself",
         std::nullopt,
         {"TERM=tmux-256color", "TMUX=/tmp/s,1,0"},
         false,
         sixelTmuxAnswer,
         TerminalProtocol::sixel,
         false},
        {"plain tmux",
         std::nullopt,
         {"TERM=screen", "TMUX=/tmp/s,1,0"},
         true,
         tmuxAnswer,
         TerminalProtocol::symbols,
         false},
        {"sixel asked in tmux without sixels",
         TerminalProtocol::sixel,
         {"TERM=screen", "TMUX=/tmp/s,1,0"},
         false,
         tmuxAnswer,
         TerminalProtocol::sixel,
         true},
        {"kitty asked on a silent terminal",
         TerminalProtocol::kitty,
         {"TERM=xterm"},
         false,
         "",
         TerminalProtocol::kitty,
         false},
        {"symbols asked in kitty",
         TerminalProtocol::symbols,
         {"TERM=xterm-kitty"},
         false,
         "",
         TerminalProtocol::symbols,
         false},
        {"the Linux console is not asked",
         std::nullopt,
         {"TERM=linux"},
         false,
         "\x1b[?62;4c",
         TerminalProtocol::symbols,
         false},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTerminal terminal(c.answer);
        ASSERT_GE(terminal.fd(), 0);
        // The case is const, so its strings are copied to get the writable char pointers. The copy
        // must neither change nor go away while envp points into it.
        std::vector<std::string> environment = c.environment;
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        // The wait is short only for the silent rows, which would otherwise cost the full 5 s if
        // the query is made.
        const host::TerminalGraphics graphics = host::chooseTerminalGraphics(
            c.asked, envp.data(), terminal.fd(), terminal.fd(), true,
            [&] { return c.passthroughAllowed; }, c.answer.empty() ? 150ms : 5s);
        EXPECT_EQ(graphics.protocol, c.protocol);
        EXPECT_EQ(graphics.passthrough, c.passthrough);
    }
}

TEST(TerminalDetect, LateKittyAnswersAreNoKeys) {
    // Two finished answers, an OK and an error, stand between the keys a, b and the up arrow. The
    // last one lacks its closing ESC and backslash.
    std::string pending = "a\x1b_Gi=31;OK\x1b\\b\x1b_Gi=1;EINVAL\x1b\\\x1b[A\x1b_Gi=31";
    host::dropGraphicsAnswers(pending);
    EXPECT_EQ(pending, "ab\x1b[A\x1b_Gi=31"); // the incomplete one may still be completed
}

// Late answers as they arrive, whole or in pieces a while apart: taken out of the keys; keys
// that look alike, a lone Esc and everything once the device attributes came stay keys.
TEST(TerminalDetect, LateAnswersInPiecesAreTakenOutOfTheKeys) {
    using namespace std::chrono_literals;
    struct Arrival {
        // Counted from the start of the case and only added to the time passed in; nothing waits
        // for it.
        std::chrono::milliseconds at;
        std::string bytes;
    };
    // In the row whose end never comes, the piece held at 0 ms is given up by the empty call at
    // 2500 ms, and the q at 2600 ms comes out alone. ESC[6;5~ begins like a cell size answer but
    // ends as a key, so it is kept.
    const struct Case {
        const char* what;
        std::vector<Arrival> arrivals;
        // What all the calls of the case return, joined together.
        std::string keys;
        // Turns false once complete device attributes have arrived, since they are the last
        // answer; a kitty or cell size answer leaves it true.
        bool stillExpected;
    } cases[] = {
        {"whole, among keys", {{0ms, "a\x1b[?62;4;22cb"}}, "ab", false},
        {"device attributes in two", {{0ms, "\x1b[?62;"}, {300ms, "4;22c"}}, "", false},
        {"kitty's in two", {{0ms, "x\x1b_Gi=31;OK"}, {300ms, "\x1b\\y"}}, "xy", true},
        {"cell size in two", {{0ms, "\x1b[6;20"}, {300ms, ";10t"}}, "", true},
        {"keys alike", {{0ms, "\x1b[6;5~\x1b[A\x1b"}}, "\x1b[6;5~\x1b[A\x1b", true},
        {"a piece whose end never comes",
         {{0ms, "\x1b[?62;"}, {2500ms, ""}, {2600ms, "q"}},
         "q",
         true},
        {"after the device attributes",
         {{0ms, "\x1b[?62c"}, {10ms, "\x1b[?62;"}},
         "\x1b[?62;",
         false},
    };
    for (const Case& c : cases) {
        // One object serves all arrivals of a case, because it holds the unfinished piece between
        // them.
        host::LateAnswers late;
        late.expected = true;
        const auto start = std::chrono::steady_clock::now();
        std::string keys;
        for (const Arrival& arrival : c.arrivals) {
            keys += host::takeLateAnswers(late, arrival.bytes, start + arrival.at);
        }
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(late.expected, c.stillExpected) << c.what;
    }
    host::LateAnswers none; // no query made, or its answers all came in time
    // With no answers expected, even the start of device attributes passes straight through as
    // keys.
    EXPECT_EQ(host::takeLateAnswers(none, "\x1b[?62;", std::chrono::steady_clock::now()),
              "\x1b[?62;");
}

// The answers split at every byte: what came within the query's time, and the rest 300 ms
// later. However they are split, no byte of an answer is typed, the keys around them are (once
// each), and the device attributes end the waiting.
TEST(TerminalDetect, AnswersSplitAcrossTheQuerysTimeAreNoKeys) {
    const std::string answers = "\x1b[6;20;10t\x1b[?2026;2$y\x1b[?62;4;22c";
    const std::string all = "a" + answers + "b";
    const Environment xterm{"TERM=xterm"};
    // Both ends are included: at 0 the terminal stays silent and everything comes late, at
    // all.size() everything comes in time and the late part is empty.
    for (std::size_t split = 0; split <= all.size(); ++split) {
        SCOPED_TRACE(testing::PrintToString(all.substr(0, split)));
        FakeTerminal terminal(all.substr(0, split));
        ASSERT_GE(terminal.fd(), 0);
        const host::TerminalGraphics graphics = host::chooseTerminalGraphics(
            std::nullopt, xterm.envp(), terminal.fd(), terminal.fd(), false, [] { return false; },
            100ms);
        const auto end = std::chrono::steady_clock::now();
        // Carries over whether answers are still due and any piece cut off by the timeout, so that
        // the rest can complete it.
        host::LateAnswers late = host::lateAnswersAfter(graphics, end);
        std::string keys = graphics.typed;
        // A call without new bytes, 100 ms on, must not release a held piece as keys; the rest is
        // still to come at 300 ms.
        keys += host::takeLateAnswers(late, "", end + 100ms);
        keys += host::takeLateAnswers(late, all.substr(split), end + 300ms);
        // When the split falls just before the b, the attributes came in time, so nothing is
        // expected any more and the b passes through as a key.
        EXPECT_EQ(keys, "ab");
        EXPECT_FALSE(late.expected);
        EXPECT_EQ(late.piece, "");
    }
}

} // namespace
