/*
 * Writes a file out of sight in a folder and gives it its name only once it is complete, so that
 * partly written content does not show under that name. The order is make, fill, then claim for a
 * name nobody holds, or replace over a regular file of this user's own. Names are looked up
 * relative to an open folder descriptor, and info_, taken in make, tells later whether a name
 * still leads to this very file. openFolder reaches a folder one part at a time and judges each
 * link on the way itself, instead of leaving that to the kernel.
 */
#include "host/private/new_file.h"

#include "process/signals.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <pthread.h>
#include <string_view>
#include <unistd.h>

namespace {

// A name for a hidden file no longer than 15 characters, so that it fits wherever the target's
// name does.
std::string hiddenName(unsigned attempt) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The clock and the process id make a clash unlikely but do not rule it out. The callers
    // create or link exclusively and ask again with the next attempt on EEXIST.
    auto seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t bits =
        (seed ^ (static_cast<std::uint64_t>(getpid()) << 32)) + attempt * 0x9E3779B97F4A7C15ull;
    // The process id sits from bit 32 up, so the high bits are folded down and multiplied to reach
    // all the letters picked below.
    bits ^= bits >> 31;
    bits *= 0xBF58476D1CE4E5B9ull;
    bits ^= bits >> 29;
    // 9 characters here and 6 picked below make the 15.
    std::string name = ".ripplex-";
    for (int i = 0; i < 6; ++i) {
        // sizeof counts the closing null too, so one less gives the 62 letters.
        name += letters[bits % (sizeof letters - 1)];
        bits /= sizeof letters - 1;
    }
    return name;
}

// An unnamed file is linked in through /proc/self/fd (open(2)'s way without privileges).
bool descriptorsLinkable() {
    // Asked once and kept, so that make and linkTo get the same answer: a file made without a name
    // can only be linked through its descriptor.
    static const bool linkable = access("/proc/self/fd", X_OK) == 0;
    return linkable;
}

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

constexpr int MAX_LINK_HOPS = 40; // as the kernel allows

// The parts of a path between its slashes, "." and empty ones left out.
std::deque<std::string> partsOf(std::string_view path) {
    // "/a//./b/" gives "a" and "b". A leading slash leaves no trace, so openFolder looks at it
    // itself, and ".." stays a part, to be followed from wherever the walk then is.
    std::deque<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return parts;
}

bool sameNode(const struct stat& a, const struct stat& b) {
    // Inode numbers are unique only within one file system, so the device is compared as well.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Root counts as us, since it can change any folder anyway.
bool ownedByUs(const struct stat& folder) {
    return folder.st_uid == geteuid() || folder.st_uid == 0;
}

bool writableByOthers(const struct stat& folder) {
    // Write permission for the group counts whoever is in it: 0775 is writable by others, 0755 is
    // not.
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

namespace host {

const char* const UNTRUSTED_LINK = "another user's link in a folder others can write";
const char* const OTHER_USERS_FILE = "another user's file is there";

// With the sticky bit, write permission does not let users rename entries of others, so a
// root-owned folder of mode 1777 passes where 0777 does not. A folder of another user's never
// passes, as its owner can rename anything in it.
bool othersCanRename(const struct stat& folder) {
    return !ownedByUs(folder) || (writableByOthers(folder) && (folder.st_mode & S_ISVTX) == 0);
}

// The sticky bit does not help here: in a 1777 folder anyone may still add a link of their own. A
// foreign link therefore counts only in a folder where nobody but us or root can write.
bool trustedLink(const struct stat& link, const struct stat& folder) {
    return link.st_uid == geteuid() || link.st_uid == 0 ||
           (ownedByUs(folder) && !writableByOthers(folder));
}

// While these are blocked for this thread, a write to a closed pipe or beyond the file size limit
// fails with EPIPE or EFBIG, which fill can report, instead of ending the process.
WriteSignalsHeld::WriteSignalsHeld() {
    sigemptyset(&held);
    sigaddset(&held, SIGPIPE);
    sigaddset(&held, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
}

// A signal raised meanwhile is still pending and would strike as soon as the mask is restored, so
// it is taken first. One that was already blocked before is left for whoever blocked it.
WriteSignalsHeld::~WriteSignalsHeld() {
    sigset_t taken;
    sigemptyset(&taken);
    for (int signal : {SIGPIPE, SIGXFSZ}) {
        if (sigismember(&previous, signal) == 0) {
            sigaddset(&taken, signal);
        }
    }
    // A zero timeout only polls: the loop ends as soon as nothing is pending.
    const timespec now{0, 0};
    while (sigtimedwait(&taken, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Gives an O_PATH descriptor that the caller closes, or -1 with trouble filled in. mayMake is
// asked with the folder a missing part would be made in; an empty one means nothing is made.
int openFolder(const std::string& path, const std::function<bool(int folder)>& mayMake,
               FolderTrouble& trouble) {
    int current =
        path.empty() ? -1 : open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The path so far, for messages only. It is empty at the root, so that the next part reads
    // "/usr", and "." at a relative start, which is then left out.
    std::string walked = !path.empty() && path[0] == '/' ? "" : ".";
    std::deque<std::string> parts = partsOf(path);
    int hops = 0, made = 0;
    // The error is passed as an argument, so errno is read before close can change it.
    auto fail = [&](FolderTrouble::Kind kind, int error, const std::string& part) {
        trouble.kind = kind;
        trouble.error = error;
        trouble.part = part;
        if (current >= 0) {
            close(current);
        }
        return -1;
    };
    if (current < 0) {
        return fail(FolderTrouble::failed, path.empty() ? ENOENT : errno, path);
    }
    while (!parts.empty()) {
        const std::string part = parts.front();
        const std::string here = walked == "." ? part : walked + "/" + part;
        struct stat info;
        // Not following shows a link as a link, to be judged below.
        if (fstatat(current, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error != ENOENT || !mayMake) {
                return fail(FolderTrouble::failed, error, here);
            }
            if (!mayMake(current)) {
                return fail(FolderTrouble::refused, 0, here);
            }
            // EEXIST means someone else made it first, which is as good. The count ends a walk in
            // which folders keep vanishing after they are made: the 101st making fails.
            const int failure = ++made > 100 ? ELOOP
                                : mkdirat(current, part.c_str(), 0777) != 0 && errno != EEXIST
                                    ? errno
                                    : 0;
            if (failure != 0) {
                return fail(FolderTrouble::making, failure, here);
            }
            continue; // looked at again, as made
        }
        // Removed only now that it exists, so that a part just made comes up again after the
        // continue above.
        parts.pop_front();
        if (S_ISLNK(info.st_mode)) {
            struct stat folder;
            if (fstat(current, &folder) != 0 || !trustedLink(info, folder)) {
                return fail(FolderTrouble::untrusted, 0, here);
            }
            char text[4096];
            const ssize_t length = readlinkat(current, part.c_str(), text, sizeof text);
            // readlinkat cuts a long target without saying so, so a full buffer counts as too
            // long. An empty target is refused as well, which keeps target[0] below valid.
            if (++hops > MAX_LINK_HOPS || length <= 0 ||
                static_cast<std::size_t>(length) == sizeof text) {
                return fail(FolderTrouble::failed, length < 0 ? errno : ELOOP, here);
            }
            const std::string_view target(text, static_cast<std::size_t>(length));
            std::deque<std::string> inner = partsOf(target);
            // The target's parts go before those still to come: with "a/link/b" and a link to
            // "x/y", what is left is x, y, b. A relative target goes on from the link's own
            // folder, which is still current.
            parts.insert(parts.begin(), inner.begin(), inner.end());
            if (target[0] == '/') {
                const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                close(current);
                current = root;
                walked.clear();
                if (current < 0) {
                    return fail(FolderTrouble::failed, errno, "/");
                }
            }
            continue;
        }
        // A last part that is no folder is told apart from one with more parts below it, where the
        // part that cannot be reached is named.
        if (!S_ISDIR(info.st_mode)) {
            if (parts.empty()) {
                return fail(FolderTrouble::notFolder, ENOTDIR, here);
            }
            return fail(mayMake ? FolderTrouble::making : FolderTrouble::failed, ENOTDIR,
                        here + "/" + parts.front());
        }
        // Should the folder have been swapped for a link since it was looked at, O_NOFOLLOW makes
        // this fail rather than lead elsewhere.
        const int next =
            openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            return fail(FolderTrouble::failed, errno, here);
        }
        close(current);
        current = next;
        walked = here;
    }
    return current;
}

// folder_ stays open, as it belongs to the caller and must outlive this object. A file that never
// got a name vanishes when its descriptor closes.
NewFile::~NewFile() {
    dropStaging();
    if (fd_ >= 0) {
        close(fd_);
    }
}

void NewFile::dropStaging() {
    if (!staging_.empty()) {
        // The hidden name is removed only while it still leads to this file, so nothing put there
        // by others is deleted.
        if (isAt(staging_)) {
            unlinkat(folder_, staging_.c_str(), 0);
        }
        staging_.clear();
    }
    // Kept apart from staging_, because after a rename the name is gone but the pushed cleanup
    // must still be popped.
    if (cleanupPushed_) {
        process::popKillCleanup();
        cleanupPushed_ = false;
    }
}

// On failure errno holds the reason. The mode 0666 is narrowed by the umask, as for any ordinary
// new file.
bool NewFile::make(int folder, const std::string& folderPath) {
    folder_ = folder;
    folderPath_ = folderPath;
    if (descriptorsLinkable()) {
        fd_ = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return fstat(fd_, &info_) == 0;
        }
        // Not on this file system: a hidden name instead. Any other error is the folder's.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return false;
        }
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = hiddenName(attempt);
        fd_ = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0666);
        if (fd_ >= 0) {
            staging_ = name;
            process::pushKillCleanup((folderPath + "/" + name).c_str());
            cleanupPushed_ = true;
            return fstat(fd_, &info_) == 0;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

// The stream gets a duplicate descriptor, because fclose closes the one it has and linkTo still
// needs fd_ afterwards. The first failure is the one reported.
bool NewFile::fill(const FileFiller& fill, std::string& reason) {
    const WriteSignalsHeld held;
    const int own = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = own < 0 ? nullptr : fdopen(own, "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        if (own >= 0) {
            close(own);
        }
        return false;
    }
    bool filled = fill(file, reason);
    // fflush comes first: fsync only reaches what stdio has already handed to the kernel.
    if (filled && (std::fflush(file) != 0 || fsync(fd_) != 0)) {
        reason = std::strerror(errno);
        filled = false;
    }
    if (std::fclose(file) != 0 && filled) {
        reason = std::strerror(errno);
        filled = false;
    }
    return filled;
}

bool NewFile::isAt(const std::string& name) const {
    struct stat there;
    return fstatat(folder_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameNode(there, info_);
}

// A hard link of the file itself (never of whatever its hidden name holds now); EEXIST when the
// name is taken.
bool NewFile::linkTo(const std::string& name) {
    // AT_SYMLINK_FOLLOW makes the link lead to the open file; without it the /proc entry itself
    // would be linked.
    if (descriptorsLinkable()) {
        return linkat(AT_FDCWD, descriptorPath(fd_).c_str(), folder_, name.c_str(),
                      AT_SYMLINK_FOLLOW) == 0;
    }
    // Without /proc: by the hidden name, checked afterwards.
    if (linkat(folder_, staging_.c_str(), folder_, name.c_str(), 0) != 0) {
        return false;
    }
    // If the hidden name led to another file by then, the new name is taken back and ESTALE
    // reported.
    if (!isAt(name)) {
        unlinkat(folder_, name.c_str(), 0);
        errno = ESTALE;
        return false;
    }
    return true;
}

// After taken the file is unchanged and another name can be tried, as saveAtFreeNumber does; after
// failed errno tells why.
Claim NewFile::claim(const std::string& name) {
    if (linkTo(name)) {
        dropStaging();
        return Claim::named;
    }
    if (errno == EEXIST) {
        return Claim::taken;
    }
    // The way round below moves the hidden name, so a file without one fails here.
    if (staging_.empty() || (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)) {
        return Claim::failed;
    }
    // No hard links here: the name reserved by an exclusive create, then the file moved onto it.
    const int reserved =
        openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reserved < 0) {
        return errno == EEXIST ? Claim::taken : Claim::failed;
    }
    close(reserved);
    if (renameat(folder_, staging_.c_str(), folder_, name.c_str()) != 0 || !isAt(name)) {
        const int error = errno;
        unlinkat(folder_, name.c_str(), 0);
        errno = error != 0 ? error : ESTALE;
        return Claim::failed;
    }
    // The rename used up the hidden name, so dropStaging has only the cleanup left to pop.
    staging_.clear();
    dropStaging();
    return Claim::named;
}

// The name may appear or vanish between the look and the act, so up to three rounds are made. A
// free name goes through claim, which overwrites nothing; only a regular file of this user's is
// renamed over.
bool NewFile::replace(const std::string& name, std::string& reason) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat there;
        if (fstatat(folder_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                reason = std::strerror(errno);
                return false;
            }
            const Claim claimed = claim(name);
            if (claimed == Claim::named) {
                return true;
            }
            if (claimed == Claim::failed) {
                reason = std::strerror(errno);
                return false;
            }
            continue; // made meanwhile: looked at again
        }
        if (S_ISDIR(there.st_mode)) {
            reason = std::strerror(EISDIR);
            return false;
        }
        if (!S_ISREG(there.st_mode)) {
            reason = "changed while the file was written";
            return false;
        }
        if (there.st_uid != geteuid()) {
            reason = OTHER_USERS_FILE;
            return false;
        }
        // A second name of its own, renamed over ours.
        if (staging_.empty()) {
            std::string hidden;
            for (unsigned tries = 0; tries < 100 && staging_.empty(); ++tries) {
                hidden = hiddenName(tries);
                if (linkTo(hidden)) {
                    staging_ = hidden;
                } else if (errno != EEXIST) {
                    reason = std::strerror(errno);
                    return false;
                }
            }
            if (staging_.empty()) {
                reason = std::strerror(EEXIST);
                return false;
            }
            process::pushKillCleanup((folderPath_ + "/" + staging_).c_str());
            cleanupPushed_ = true;
        }
        // A rename swaps the file in one step, so the name shows either the old file or the new
        // one and is never missing in between.
        if (renameat(folder_, staging_.c_str(), folder_, name.c_str()) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        staging_.clear();
        dropStaging();
        if (!isAt(name)) {
            // The hidden name was changed under us: what now has the name is not this file.
            reason = "the file was replaced while it was given its name";
            return false;
        }
        return true;
    }
    reason = "the name kept changing";
    return false;
}

// Takes the name back only while it leads to this file; another file that has since replaced it
// stays.
void NewFile::unclaim(const std::string& name) {
    if (isAt(name)) {
        unlinkat(folder_, name.c_str(), 0);
    }
}

} // namespace host
