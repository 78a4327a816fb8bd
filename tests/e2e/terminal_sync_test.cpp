// Synchronized output in the terminal display: where the terminal reports DEC private mode 2026,
// each frame is sent between its begin and end, so that no frame is seen half drawn; where it
// does not, the mode is never sent. The test is the terminal: it answers the display's query.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr char BEGIN[] = "\x1b[?2026h";
constexpr char END[] = "\x1b[?2026l";

// Runs the terminal display in a pseudo-terminal for a few passes; answers its query with
// answer (then the device attributes every terminal gives) and returns all it wrote.
std::string runInTerminal(const std::string& answer) {
    int master = -1, slave = -1;
    winsize size{30, 100, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty";
        return "";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close_range(3, ~0u, 0);
        char* const env[] = {const_cast<char*>("RIPPLEX_DISPLAY=terminal"),
                             const_cast<char*>("RIPPLEX_TERMINAL=symbols"),
                             const_cast<char*>("RIPPLEX_KEYS=+20 l +20 esc"),
                             const_cast<char*>("TERM=xterm-256color"),
                             const_cast<char*>("XDG_CONFIG_HOME=/nonexistent"),
                             nullptr};
        execle(RIPPLEX_BINARY, RIPPLEX_BINARY, nullptr, env);
        _exit(127);
    }
    close(slave);
    std::string seen;
    bool answered = false;
    char buffer[65536];
    for (;;) {
        pollfd output{master, POLLIN, 0};
        if (::poll(&output, 1, 20000) <= 0) {
            ADD_FAILURE() << "the display stopped writing";
            break;
        }
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break; // the program ended
        }
        seen.append(buffer, static_cast<std::size_t>(got));
        if (!answered && seen.find("\x1b[c") != std::string::npos) {
            const std::string reply = answer + "\x1b[?62;22c";
            EXPECT_EQ(write(master, reply.data(), reply.size()),
                      static_cast<ssize_t>(reply.size()));
            answered = true;
        }
    }
    close(master);
    const std::optional<int> status = ripplex::waitFor(pid, 20s);
    if (!status) {
        ripplex::killAndReap(pid);
    }
    EXPECT_EQ(status, std::optional<int>(1));
    EXPECT_TRUE(answered) << "the display asked nothing";
    return seen;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(TerminalSync, FramesAreBracketedWhereTheTerminalReportsTheMode) {
    for (const char* reported : {"\x1b[?2026;2$y", "\x1b[?2026;1$y"}) {
        const std::string seen = runInTerminal(reported);
        EXPECT_GE(count(seen, BEGIN), 2u); // the first picture and the unlit one at least
        EXPECT_EQ(count(seen, BEGIN), count(seen, END));
        // Every half block of the picture is inside a bracket, and brackets do not nest.
        bool inside = false;
        for (std::size_t at = 0; at < seen.size(); ++at) {
            if (seen.compare(at, 8, BEGIN) == 0) {
                ASSERT_FALSE(inside) << "nested at " << at;
                inside = true;
            } else if (seen.compare(at, 8, END) == 0) {
                ASSERT_TRUE(inside) << "an end without a begin at " << at;
                inside = false;
            } else if (seen.compare(at, 3, "\u2580") == 0) {
                ASSERT_TRUE(inside) << "a half block outside a frame at " << at;
            }
        }
        EXPECT_FALSE(inside);
    }
}

TEST(TerminalSync, NeverSentWhereTheTerminalDoesNotReportIt) {
    // No answer at all, "not recognised" (0) and "permanently reset" (4).
    for (const char* reported : {"", "\x1b[?2026;0$y", "\x1b[?2026;4$y"}) {
        const std::string seen = runInTerminal(reported);
        EXPECT_NE(seen.find("\u2580"), std::string::npos) << "no picture drawn";
        EXPECT_EQ(count(seen, BEGIN), 0u);
        EXPECT_EQ(count(seen, END), 0u);
    }
}

} // namespace
