// Another user (nobody) racing the program in a folder both can write: a child process that,
// for every hidden name made in the folder, moves the file away and puts a symbolic link of its
// own to the victim in its place, as fast as inotify tells it of the name.
#pragma once

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The user the racer runs as; empty reason when one can be made (only the super-user can).
inline std::string whyNoOtherUser(uid_t& uid, gid_t& gid) {
    if (geteuid() != 0) {
        return "only the super-user can run a process as another user";
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        return "no user nobody here";
    }
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    return "";
}

class RacingUser {
  public:
    // Starts racing in folder (which the user must be able to write), linking to victim.
    RacingUser(const std::string& folder, const std::string& victim, uid_t uid, gid_t gid) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
                _exit(2);
            }
            race(folder, victim, ready[1]);
        }
        close(ready[1]);
        char byte = 0;
        started_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~RacingUser() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RacingUser(const RacingUser&) = delete;
    RacingUser& operator=(const RacingUser&) = delete;

    bool started() const { return started_; }

  private:
    // Only system calls from here: the child of a process that may have threads.
    [[noreturn]] static void race(const std::string& folder, const std::string& victim, int ready) {
        const int watch = inotify_init1(0);
        if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            _exit(3);
        }
        const int dir = open(folder.c_str(), O_PATH | O_DIRECTORY);
        if (write(ready, "r", 1) != 1) {
            _exit(4);
        }
        close(ready);
        alignas(inotify_event) char events[4096];
        unsigned moved = 0;
        for (;;) {
            const ssize_t got = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || std::strncmp(event->name, ".ripplex-", 9) != 0) {
                    continue;
                }
                char away[64];
                std::snprintf(away, sizeof away, "taken-%u", moved++);
                if (renameat(dir, event->name, dir, away) == 0) {
                    symlinkat(victim.c_str(), dir, event->name);
                }
            }
        }
    }

    pid_t pid_ = -1;
    bool started_ = false;
};
