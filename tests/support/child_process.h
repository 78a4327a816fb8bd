// Child processes for the end-to-end tests of the displays: started with an environment of
// their own, in a folder of their own, and always bounded in time.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ripplex {

using namespace std::chrono_literals;

// A file's whole contents (empty when it cannot be read): a run's output files.
inline std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The user's own files kept out of a run in folder: no settings file or user-dirs.dirs of theirs
// (XDG_CONFIG_HOME in folder, where there is none), and pictures taken by key written into
// folder, unless env sets the home or the pictures folder itself.
inline void keepOutTheUsersFiles(std::vector<std::string>& environment,
                                 const std::vector<std::string>& env, const std::string& folder) {
    auto sets = [&](const std::string& prefix) {
        for (const std::string& entry : env) {
            if (entry.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    std::erase_if(environment,
                  [](const std::string& entry) { return entry.rfind("XDG_CONFIG_HOME=", 0) == 0; });
    if (!sets("XDG_CONFIG_HOME=")) {
        environment.push_back("XDG_CONFIG_HOME=" + folder + "/.no-config");
    }
    if (!sets("HOME=") && !sets("RIPPLEX_PICTURES=")) {
        environment.push_back("RIPPLEX_PICTURES=" + folder);
    }
    if (sets("HOME=")) {
        std::erase_if(environment,
                      [](const std::string& entry) { return entry.rfind("HOME=", 0) == 0; });
    }
}

// Starts a program with the environment given added to ours (RIPPLEX_ settings of ours
// and DISPLAY of ours removed, ours of a name given replaced, the user's files kept out), in
// folder, output appended to stdout.txt and stderr.txt there (or standard output to outFile,
// afresh), standard input from /dev/null. -1 on failure.
inline pid_t spawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& folder, int keepFd = -1,
                          const std::string& outFile = "") {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("RIPPLEX_", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    keepOutTheUsersFiles(environment, env, folder);
    // A variable given replaces ours of the same name (the first of a name is the one read).
    for (const std::string& entry : env) {
        if (entry.find('=') == std::string::npos) {
            continue;
        }
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> args, envp;
    std::vector<std::string> argvCopy = argv;
    for (auto& a : argvCopy) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    for (auto& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const std::string out = outFile.empty() ? folder + "/stdout.txt" : outFile;
    const std::string err = folder + "/stderr.txt";
    const int outFlags = O_WRONLY | O_CREAT | (outFile.empty() ? O_APPEND : O_TRUNC);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), outFlags, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || o < 0 || e < 0 || chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        // Nothing else of ours goes with it: a pipe of the test runner held open by a server
        // that outlives the test would keep the runner waiting.
        if (keepFd >= 0) {
            fcntl(keepFd, F_SETFD, 0);
            if (keepFd > 3) {
                close_range(3, static_cast<unsigned>(keepFd) - 1, 0);
            }
            close_range(static_cast<unsigned>(keepFd) + 1, ~0u, 0);
        } else {
            close_range(3, ~0u, 0);
        }
        setpgid(0, 0);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// The exit status (128 + signal for a signal), or nullopt when the time ran out.
inline std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (done < 0) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// True once the process catches the signal (its handler installed), from /proc/<pid>/status.
inline bool catchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return (std::strtoull(line.c_str() + 7, nullptr, 16) >> (signal - 1) & 1) != 0;
        }
    }
    return false;
}

inline void killAndReap(pid_t pid) {
    if (pid > 0 && kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Runs a short command (xdotool, tmux) to its end; its exit status, or -1.
inline int runTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& folder, const std::string& outFile = "") {
    pid_t pid = spawnProgram(argv, env, folder, -1, outFile);
    std::optional<int> status = waitFor(pid, 10s);
    if (!status) {
        killAndReap(pid);
        return -1;
    }
    return *status;
}

} // namespace ripplex
