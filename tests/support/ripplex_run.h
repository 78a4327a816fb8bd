// Runs the ripplex binary headless for the end-to-end tests: a fresh process in a temporary
// folder of its own, a key script, the screen captured at exit, bounded in time.
#pragma once

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ripplex {

struct RunResult {
    bool finished = false; // false: killed at the time limit, or not started
    int status = -1;       // exit status, or 128 + signal number
    std::string out;       // standard output
    std::string err;       // standard error
    std::string capture;   // path of the captured screen inside folder (may not exist)
    std::string folder;    // the run's own temporary folder, removed by the destructor
    RunResult() = default;
    RunResult(const RunResult&) = delete;
    RunResult& operator=(const RunResult&) = delete;
    RunResult(RunResult&& other) noexcept { *this = std::move(other); }
    RunResult& operator=(RunResult&& other) noexcept {
        finished = other.finished;
        status = other.status;
        out = std::move(other.out);
        err = std::move(other.err);
        capture = std::move(other.capture);
        folder = std::move(other.folder);
        other.folder.clear();
        return *this;
    }
    ~RunResult() {
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};

// Runs RIPPLEX_BINARY with the arguments and the key script, RIPPLEX_DISPLAY=none and
// RIPPLEX_CAPTURE=<folder>/screen.png; extra "NAME=value" settings are added last.
inline RunResult runRipplex(const std::vector<std::string>& args, const std::string& keys,
                            const std::vector<std::string>& extraEnv = {},
                            std::chrono::seconds limit = std::chrono::seconds(60)) {
    RunResult result;
    std::string pattern = (std::filesystem::temp_directory_path() / "ripplex-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return result;
    }
    result.folder = pattern;
    result.capture = result.folder + "/screen.png";
    const std::string outPath = result.folder + "/stdout.txt";
    const std::string errPath = result.folder + "/stderr.txt";

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        const std::string entry = *e;
        if (entry.rfind("RIPPLEX_", 0) != 0) {
            env.push_back(entry);
        }
    }
    keepOutTheUsersFiles(env, extraEnv, result.folder);
    env.push_back("RIPPLEX_DISPLAY=none");
    env.push_back("RIPPLEX_KEYS=" + keys);
    env.push_back("RIPPLEX_CAPTURE=" + result.capture);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());

    std::vector<std::string> argv = {RIPPLEX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(result.folder.c_str()) != 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int wstatus = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) {
            result.finished = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "ripplex did not end within " << limit.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = readWhole(outPath);
    result.err = readWhole(errPath);
    return result;
}

} // namespace ripplex
