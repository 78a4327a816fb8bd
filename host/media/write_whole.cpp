#include "host/private/write_whole.h"

#include "host/private/new_file.h"

#include <cerrno>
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
    bool stream = false;    // a device, FIFO or socket: written in place
    int ownFd = -1;         // the process's own standard output or error, written through it
    struct stat info {};    // a stream's, as found
    std::string streamPath; // where a stream is opened: the end of the links when they were
                            // followed by hand (opened without following again), else the path
    bool streamNoFollow = false;
    std::string folder; // otherwise the folder and name of the file to write
    std::string name;
};

bool failWith(int error, std::string& reason) {
    reason = std::strerror(error);
    return false;
}

// The folder holding path's last name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the symbolic links at the end of path to the name they lead to, which is no link (or
// one the system makes, /proc's). A link of another user's in a folder others can write is not
// followed: it could lead anywhere the program can write.
bool followLinks(const std::string& path, std::string& current, std::string& reason) {
    current = path;
    for (int hops = 0;; ++hops) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true;
        }
        if (hops == MAX_LINK_HOPS) {
            return failWith(ELOOP, reason);
        }
        struct stat folder;
        if (stat(folderOf(current).c_str(), &folder) != 0 || !host::trustedLink(info, folder)) {
            reason = host::UNTRUSTED_LINK;
            return false;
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
}

// The name the links at the end of path lead to, split into folder and name.
bool followToFile(const std::string& path, Target& target, std::string& reason) {
    std::string current;
    if (!followLinks(path, current, reason)) {
        return false;
    }
    if (current.back() == '/') {
        return failWith(EISDIR, reason); // a folder that is not there yet: never a file
    }
    std::size_t slash = current.rfind('/');
    target.stream = false;
    target.folder = folderOf(current);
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
    std::string resolved;
    if (!followLinks(path, resolved, reason)) {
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
    // The node the links were judged to lead to, opened there without following a link that may
    // have been put in its place since; a system link (/dev/stdout's) is opened as given.
    struct stat end;
    target.streamNoFollow =
        lstat(resolved.c_str(), &end) == 0 && !S_ISLNK(end.st_mode) && sameNode(end, info);
    target.streamPath = target.streamNoFollow ? resolved : path;
    return true;
}

// A descriptor of the target's folder (see host::openFolder), closed with it.
struct Folder {
    explicit Folder(const std::string& path) : fd(host::openFolder(path, {}, trouble)) {}
    ~Folder() {
        if (fd >= 0) {
            close(fd);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Why it could not be opened.
    bool fail(std::string& reason) const {
        reason = trouble.kind == host::FolderTrouble::untrusted ? host::UNTRUSTED_LINK
                                                                : std::strerror(trouble.error);
        return false;
    }
    host::FolderTrouble trouble;
    int fd;
};

// A new file in the target's folder, filled and synced through its descriptor, then given the
// target's name in place of what is there (nothing, or our own regular file).
bool writeFile(const Target& target, const host::FileFiller& fill, std::string& reason) {
    const Folder folder(target.folder);
    if (folder.fd < 0) {
        return folder.fail(reason);
    }
    host::NewFile file;
    if (!file.make(folder.fd, target.folder)) {
        return failWith(errno, reason);
    }
    return file.fill(fill, reason) && file.replace(target.name, reason);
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
    const int noFollow = target.streamNoFollow ? O_NOFOLLOW : 0;
    int fd = target.ownFd >= 0 ? fcntl(target.ownFd, F_DUPFD_CLOEXEC, 0)
             : S_ISSOCK(target.info.st_mode)
                 ? openSocket(target.streamPath)
                 : open(target.streamPath.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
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
    bool written = fill(file, reason);
    if (written && std::fflush(file) != 0) {
        written = failWith(errno, reason);
    }
    if (std::fclose(file) != 0 && written) {
        written = failWith(errno, reason);
    }
    return written;
}

} // namespace

namespace host {

bool writeWhole(const std::string& path, const FileFiller& fill, std::string& reason) {
    const host::WriteSignalsHeld held;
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
    const Folder folder(target.folder);
    if (folder.fd < 0) {
        return folder.fail(reason);
    }
    struct stat there;
    if (fstatat(folder.fd, target.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(there.st_mode) && there.st_uid != geteuid()) {
        reason = host::OTHER_USERS_FILE;
        return false;
    }
    // A new file made and dropped where the file would be written.
    host::NewFile probe;
    return probe.make(folder.fd, target.folder) || failWith(errno, reason);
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
