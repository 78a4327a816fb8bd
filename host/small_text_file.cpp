#include "host/small_text_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than any settings file needs; what reads on for ever is stopped there.
constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 20;

} // namespace

namespace host {

bool readSmallTextFile(const std::string& path, std::string& text, bool& missing,
                       std::string& reason) {
    missing = false;
    // Not blocking: a FIFO without a writer must not hold the start-up.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A path too long for any file (a HOME longer than PATH_MAX) holds none either.
        missing = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
        reason = std::strerror(errno);
        return missing;
    }
    struct stat info;
    bool good = fstat(fd, &info) == 0;
    if (!good) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? "is a folder" : "not a regular file";
        good = false;
    }
    char buffer[65536];
    while (good) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            reason = std::strerror(errno);
            good = false;
        } else if (got == 0) {
            break;
        } else if (text.size() + static_cast<std::size_t>(got) > MAX_FILE_BYTES) {
            reason = "longer than 1 MiB";
            good = false;
        } else {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return good;
}

} // namespace host
