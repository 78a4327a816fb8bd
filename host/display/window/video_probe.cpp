/*
 * Forks a child to run the attempt and turns the way it ended into a bool and a reason. The child
 * sends its reason through a pipe and its verdict as the exit status. The parent reads until end
 * of file or the deadline, kills a child that overran, reaps it, and only then judges the status.
 */
#include "host/display/window/video_probe.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {

namespace {

constexpr std::size_t REASON_LIMIT = 1000;

// The child: the attempt's reason on the pipe, its answer as the exit status; nothing of the
// parent's exit runs.
[[noreturn]] void runChild(const std::function<bool(std::string&)>& attempt, int out) {
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) {
        dup2(quiet, STDERR_FILENO);
    }
    std::string reason;
    const bool done = attempt(reason);
    if (!done) {
        const std::size_t size = std::min(reason.size(), REASON_LIMIT);
        [[maybe_unused]] const ssize_t written = write(out, reason.data(), size);
    }
    _exit(done ? 0 : 1);
}

} // namespace

bool probeInChild(const std::function<bool(std::string& reason)>& attempt, std::string& reason,
                  std::chrono::milliseconds limit) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        reason = std::string("cannot try it apart: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        reason = std::string("cannot try it apart: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        runChild(attempt, fds[1]);
    }
    // The parent's copy of the write end has to go first: while it is open, read never reports end
    // of file and each probe would run to its limit.
    close(fds[1]);
    // Its reason until the pipe closes (the child's end), within the limit.
    std::string told;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool closed = false;
    while (!closed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Leaving here also keeps a negative timeout from poll, which would take it as waiting
        // without limit.
        if (left.count() <= 0) {
            break;
        }
        pollfd wait = {fds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready > 0) {
            char chunk[256];
            const ssize_t got = read(fds[0], chunk, sizeof chunk);
            // Bytes past the limit are still read but dropped, so that end of file is reached.
            if (got > 0 && told.size() < REASON_LIMIT) {
                told.append(chunk, static_cast<std::size_t>(got));
            }
            closed = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
        }
    }
    close(fds[0]);
    if (!closed) {
        // Without the kill, the waitpid below could block for as long as the attempt hangs.
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the status, since a child killed above would otherwise be reported as crashed
    // by a signal.
    if (!closed) {
        // A limit of 10000 ms reads "10 s", one of 1500 ms reads "1500 ms".
        reason = "it did not finish within " + (limit.count() % 1000 == 0
                                                    ? std::to_string(limit.count() / 1000) + " s"
                                                    : std::to_string(limit.count()) + " ms");
        return false;
    }
    if (WIFSIGNALED(status)) {
        reason = std::string("it crashed (signal ") + std::to_string(WTERMSIG(status)) + ", " +
                 strsignal(WTERMSIG(status)) + ")";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        reason = told.empty() ? "it failed" : told;
        return false;
    }
    return true;
}

} // namespace host
