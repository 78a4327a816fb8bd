// A pseudo-terminal that plays the terminal for a program on its other side: the program has it
// as standard input, output and error and as its controlling terminal; the test reads what the
// program writes (or never reads it, a terminal that stopped reading), types, answers queries
// or not, and reads the terminal's settings after the end.
#pragma once

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace ripplex {

class FakeTerminal {
  public:
    // Starts argv (argv[0] a path) with env (and the user's own files kept out), in folder.
    FakeTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& folder, winsize size = {24, 80, 0, 0}) {
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            return;
        }
        tcgetattr(slave_, &before_);
        std::vector<std::string> args = argv, environment = env;
        keepOutTheUsersFiles(environment, env, folder);
        std::vector<char*> argp, envp;
        for (auto& a : args) {
            argp.push_back(a.data());
        }
        argp.push_back(nullptr);
        for (auto& e : environment) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            close_range(3, ~0u, 0);
            if (chdir(folder.c_str()) != 0) {
                _exit(126);
            }
            execve(argp[0], argp.data(), envp.data());
            _exit(127);
        }
    }
    ~FakeTerminal() {
        killAndReap(pid_);
        if (master_ >= 0) {
            close(master_);
            close(slave_);
        }
    }
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the program wrote until text is among it, at most limit; true when it came.
    bool readUntil(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (seen_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd output{master_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&output, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                return false;
            }
            seen_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Everything the program has written that was read so far.
    const std::string& seen() const { return seen_; }

    // Reads what the program writes for a while, as a terminal that keeps up.
    void readFor(std::chrono::milliseconds time) {
        readUntil(std::string(1, '\0') + "never written", time);
    }

    // Reads what the program writes until it ends (at most limit), and what it left unread.
    void readToEnd(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < deadline) {
            readFor(std::chrono::milliseconds(50));
        }
        readFor(std::chrono::milliseconds(50));
    }

    // Whether the program still runs (not ended, not yet reaped).
    bool running() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
        }
        return pid_ > 0;
    }

    void type(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            ADD_FAILURE() << "could not type on the pseudo-terminal";
        }
    }

    // The exit status (128 + N for a signal), or nullopt when the program still runs.
    std::optional<int> awaitExit(std::chrono::milliseconds limit) {
        if (!running()) {
            return ended_;
        }
        std::optional<int> status = waitFor(pid_, limit);
        if (status) {
            pid_ = -1;
        }
        return status;
    }

    // The terminal's settings now differ from those before the program: what differs, or "".
    std::string settingsChanged() const {
        termios now{};
        if (tcgetattr(slave_, &now) != 0) {
            return "cannot read the settings";
        }
        std::string changed;
        if ((now.c_lflag & ICANON) != (before_.c_lflag & ICANON)) {
            changed += " ICANON";
        }
        if ((now.c_lflag & ECHO) != (before_.c_lflag & ECHO)) {
            changed += " ECHO";
        }
        if ((now.c_lflag & ISIG) != (before_.c_lflag & ISIG)) {
            changed += " ISIG";
        }
        if (now.c_lflag != before_.c_lflag || now.c_iflag != before_.c_iflag ||
            now.c_oflag != before_.c_oflag || now.c_cflag != before_.c_cflag) {
            changed += " (flags)";
        }
        return changed;
    }

  private:
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    termios before_{};
    std::string seen_;
    std::optional<int> ended_;
};

} // namespace ripplex
