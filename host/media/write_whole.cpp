#include "host/private/write_whole.h"

#include "process/signals.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int MAX_LINK_HOPS = 40; // as the kernel allows

// Where a path leads.
struct Target {
    bool stream = false; // a device, FIFO or socket: written in place
    int ownFd = -1;      // the process's own standard output or error, written through it
    struct stat info {}; // a stream's, as found
    std::string folder;  // otherwise the folder and name of the file to write
    std::string name;
};

bool failWith(int error, std::string& reason) {
    reason = std::strerror(error);
    return false;
}

// Follows the symbolic links at the end of path to the name they lead to, which is no link (a
// regular file, or nothing yet), and splits it into folder and name.
bool followToFile(const std::string& path, Target& target, std::string& reason) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        if (hops == MAX_LINK_HOPS) {
            return failWith(ELOOP, reason);
        }
        char text[PATH_MAX];
        ssize_t length = readlink(current.c_str(), text, sizeof text - 1);
        if (length <= 0) {
            return failWith(length == 0 ? ENOENT : errno, reason);
        }
        std::string link(text, static_cast<std::size_t>(length));
        std::size_t slash = current.rfind('/');
        current = link[0] == '/' || slash == std::string::npos
                      ? link
                      : current.substr(0, slash + 1) + link;
    }
    if (current.back() == '/') {
        return failWith(EISDIR, reason); // a folder that is not there yet: never a file
    }
    std::size_t slash = current.rfind('/');
    target.stream = false;
    target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : current.substr(0, slash);
    target.name = slash == std::string::npos ? current : current.substr(slash + 1);
    return true;
}

bool sameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process's standard output or error when info is what it is open on; -1 otherwise.
int ownDescriptorOf(const struct stat& info) {
    for (int own : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat ownInfo;
        if (fstat(own, &ownInfo) == 0 && sameNode(ownInfo, info)) {
            return own;
        }
    }
    return -1;
}

// Finds what path leads to: a folder (refused), a stream, or a file to write whole.
bool locate(const std::string& path, Target& target, std::string& reason) {
    if (path.empty()) {
        reason = "empty path";
        return false;
    }
    // O_PATH opens nothing for reading or writing: a FIFO neither blocks nor sees a writer.
    int probe = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0) {
        return errno == ENOENT ? followToFile(path, target, reason) : failWith(errno, reason);
    }
    struct stat info;
    int statted = fstat(probe, &info);
    int error = errno;
    close(probe);
    if (statted != 0) {
        return failWith(error, reason);
    }
    if (S_ISDIR(info.st_mode)) {
        return failWith(EISDIR, reason);
    }
    // /dev/stdout with standard output on a file (`ripplex >>log`): written where the shell's
    // descriptor stands, never replacing the file behind it.
    target.ownFd = ownDescriptorOf(info);
    if (S_ISREG(info.st_mode) && target.ownFd < 0) {
        return followToFile(path, target, reason);
    }
    target.stream = true;
    target.info = info;
    return true;
}

// A name for a temporary file no longer than 15 characters, so that it fits wherever the
// target's name does.
std::string temporaryName(unsigned attempt) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    auto seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t bits =
        (seed ^ (static_cast<std::uint64_t>(getpid()) << 32)) + attempt * 0x9E3779B97F4A7C15ull;
    bits ^= bits >> 31;
    bits *= 0xBF58476D1CE4E5B9ull;
    bits ^= bits >> 29;
    std::string name = ".ripplex-";
    for (int i = 0; i < 6; ++i) {
        name += letters[bits % (sizeof letters - 1)];
        bits /= sizeof letters - 1;
    }
    return name;
}

// Makes a fresh temporary file in the folder (its descriptor given). -1 with errno on failure.
int makeTemporary(int folder, std::string& name) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(attempt);
        // The mode is 0666 less the umask, as for any new file.
        int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// The temporary file in the target's folder, filled, synced and renamed over the target's name.
bool writeFile(const Target& target, const host::FileFiller& fill, std::string& reason) {
    int folder = open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return failWith(errno, reason);
    }
    std::string temporary;
    int fd = makeTemporary(folder, temporary);
    if (fd < 0) {
        int error = errno;
        close(folder);
        return failWith(error, reason);
    }
    const std::string cleanup = target.folder + "/" + temporary;
    process::pushKillCleanup(cleanup.c_str());
    auto fail = [&](int error) {
        if (error != 0) {
            reason = std::strerror(error);
        }
        unlinkat(folder, temporary.c_str(), 0);
        process::popKillCleanup();
        close(folder);
        return false;
    };
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        int error = errno;
        close(fd);
        return fail(error);
    }
    bool filled = fill(file, reason);
    if (filled && (std::fflush(file) != 0 || fsync(fd) != 0)) {
        int error = errno;
        std::fclose(file);
        return fail(error);
    }
    if (std::fclose(file) != 0 && filled) {
        return fail(errno);
    }
    if (!filled) {
        return fail(0);
    }
    if (renameat(folder, temporary.c_str(), folder, target.name.c_str()) != 0) {
        return fail(errno);
    }
    process::popKillCleanup();
    close(folder);
    return true;
}

// A socket cannot be opened by name: it is connected to as a listening local socket.
int openSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Writes the stream in place. The open does not wait for a FIFO's reader (none: "no reader").
// A reader that goes away makes the write fail with "Broken pipe" instead of ending the process.
bool writeStream(const std::string& path, Target& target, const host::FileFiller& fill,
                 std::string& reason) {
    if (target.ownFd >= 0) {
        std::fflush(nullptr); // what the program wrote there comes first
    }
    int fd = target.ownFd >= 0 ? fcntl(target.ownFd, F_DUPFD_CLOEXEC, 0)
             : S_ISSOCK(target.info.st_mode)
                 ? openSocket(path)
                 : open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(target.info.st_mode)) {
            reason = "no reader on the FIFO";
            return false;
        }
        return failWith(errno, reason);
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        int error = errno;
        close(fd);
        return failWith(error, reason);
    }
    if (S_ISREG(info.st_mode) && target.ownFd < 0) {
        // Replaced by a regular file since it was looked at: that one is written whole.
        close(fd);
        return followToFile(path, target, reason) && writeFile(target, fill, reason);
    }
    int flags = target.ownFd >= 0 ? 0 : fcntl(fd, F_GETFL);
    if (flags < 0 || (target.ownFd < 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        int error = errno;
        close(fd);
        return failWith(error, reason);
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        int error = errno;
        close(fd);
        return failWith(error, reason);
    }
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool written = fill(file, reason);
    if (written && std::fflush(file) != 0) {
        written = failWith(errno, reason);
    }
    if (std::fclose(file) != 0 && written) {
        written = failWith(errno, reason);
    }
    // A SIGPIPE this write raised is taken here, not delivered once the mask is restored.
    const timespec now{0, 0};
    while (sigismember(&previous, SIGPIPE) == 0 && sigtimedwait(&pipeSignal, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

} // namespace

namespace host {

bool writeWhole(const std::string& path, const FileFiller& fill, std::string& reason) {
    Target target;
    if (!locate(path, target, reason)) {
        return false;
    }
    return target.stream ? writeStream(path, target, fill, reason)
                         : writeFile(target, fill, reason);
}

bool checkWritable(const std::string& path, std::string& reason) {
    Target target;
    if (!locate(path, target, reason)) {
        return false;
    }
    if (target.stream) {
        return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || failWith(errno, reason);
    }
    int folder = open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return failWith(errno, reason);
    }
    std::string temporary;
    int fd = makeTemporary(folder, temporary);
    int error = errno;
    if (fd >= 0) {
        close(fd);
        unlinkat(folder, temporary.c_str(), 0);
    }
    close(folder);
    return fd >= 0 || failWith(error, reason);
}

bool sameFileTarget(const std::string& a, const std::string& b) {
    Target first, second;
    std::string ignored;
    if (!locate(a, first, ignored) || !locate(b, second, ignored)) {
        return false;
    }
    // A device or a pipe takes the capture, then the recording; a FIFO's reader would take the
    // end of the first as the end of the stream and leave the second without a reader.
    if (first.stream || second.stream) {
        return first.stream && second.stream && S_ISFIFO(first.info.st_mode) &&
               sameNode(first.info, second.info) && first.ownFd < 0;
    }
    if (first.name != second.name) {
        return false;
    }
    struct stat firstFolder, secondFolder;
    return stat(first.folder.c_str(), &firstFolder) == 0 &&
           stat(second.folder.c_str(), &secondFolder) == 0 && sameNode(firstFolder, secondFolder);
}

} // namespace host
