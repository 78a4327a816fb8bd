// A start-up of more than a second (a large mesh) shows how far it has got on standard error
// when that is a terminal, and nothing when it is a file.
#include "tests/support/child_process.h"
#include "tests/support/progress_text.h"
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// About two seconds of mesh building here: 1.5 GB of vertices and facets.
const std::vector<std::string> LONG_START = {"-grid", "250", "250", "-frames", "500"};

// The long start-up with standard error on a pseudo-terminal: what it showed there, and the
// status; with signal, that signal is sent once the first progress line has shown.
struct TerminalRun {
    std::string seen;
    std::optional<int> status;
};

TerminalRun runOnTerminal(int signal, unsigned short columns = 80,
                          const char* term = "TERM=xterm-256color") {
    TerminalRun run;
    int master = -1, slave = -1;
    winsize size{24, columns, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty";
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(slave, 2);
        close_range(3, ~0u, 0);
        char* const env[] = {const_cast<char*>("RIPPLEX_DISPLAY=none"),
                             const_cast<char*>("RIPPLEX_KEYS=esc"),
                             const_cast<char*>("RIPPLEX_MEMORY=2048"),
                             const_cast<char*>("XDG_CONFIG_HOME=/nonexistent"),
                             const_cast<char*>(term),
                             nullptr};
        std::vector<char*> argv = {const_cast<char*>(RIPPLEX_BINARY)};
        for (const std::string& a : LONG_START) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execve(RIPPLEX_BINARY, argv.data(), env);
        _exit(127);
    }
    close(slave);
    char buffer[4096];
    bool signalled = signal == 0;
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
        run.seen.append(buffer, static_cast<std::size_t>(got));
        if (!signalled && run.seen.find("working") != std::string::npos) {
            kill(pid, signal);
            signalled = true;
        }
    }
    close(master);
    run.status = ripplex::waitFor(pid, 60s);
    return run;
}

TEST(StartProgress, ALongStartShowsHowFarItHasGotOnATerminal) {
    const TerminalRun run = runOnTerminal(0);
    const std::string& seen = run.seen;
    ASSERT_EQ(run.status, std::optional<int>(1)) << seen;

    // Lines drawn over each other, their share growing, then the line cleared.
    const std::string start = "\rripplex: ", end = "\x1b[K";
    int lines = 0, last = -1;
    for (std::size_t at = seen.find(start); at != std::string::npos;
         at = seen.find(start, at + 1), ++lines) {
        const std::size_t stop = seen.find(end, at);
        ASSERT_NE(stop, std::string::npos) << seen.substr(at);
        const std::string line = seen.substr(at + start.size(), stop - at - start.size());
        const int share = ripplex::progressShare(line);
        ASSERT_GE(share, 0) << line;
        EXPECT_NE(line.find(" of 1."), std::string::npos) << line; // 1.5 GB of mesh
        EXPECT_GE(share, last);
        EXPECT_LT(share, 100);
        last = share;
    }
    EXPECT_GE(lines, 1) << seen;
    EXPECT_GT(last, 0) << seen;
    EXPECT_EQ(seen.substr(seen.size() - 4), "\r\x1b[K") << seen;
}

// A signal during the start-up ends the program through its exit: the line is cleared too, so
// that the shell's prompt does not follow it.
TEST(StartProgress, TheLineIsClearedWhenASignalEndsTheStart) {
    const TerminalRun run = runOnTerminal(SIGTERM);
    ASSERT_EQ(run.status, std::optional<int>(128 + SIGTERM)) << run.seen;
    ASSERT_NE(run.seen.find("working"), std::string::npos) << run.seen;
    EXPECT_EQ(run.seen.substr(run.seen.size() - 4), "\r\x1b[K") << run.seen;
}

// The line is drawn over itself only where it fits: not in a terminal narrower than the line
// (each line would wrap and stay), nor in one that cannot move the cursor (TERM=dumb or unset),
// which would print the escape sequences. Nothing is written there at all.
TEST(StartProgress, NothingWhereTheLineDoesNotFit) {
    const struct {
        const char* what;
        unsigned short columns;
        const char* term;
    } cases[] = {
        {"20 columns", 20, "TERM=xterm-256color"},
        {"1 column", 1, "TERM=xterm-256color"},
        {"36 columns, no wider than the line", 36, "TERM=xterm-256color"},
        {"TERM=dumb", 80, "TERM=dumb"},
        {"TERM unset", 80, nullptr},
    };
    for (const auto& c : cases) {
        const TerminalRun run = runOnTerminal(0, c.columns, c.term);
        EXPECT_EQ(run.status, std::optional<int>(1)) << c.what << ": " << run.seen;
        EXPECT_EQ(run.seen, "") << c.what;
    }
}

TEST(StartProgress, NothingWhenStandardErrorIsAFile) {
    const auto run = ripplex::runRipplex(LONG_START, "esc", {"RIPPLEX_MEMORY=2048"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
}

} // namespace
