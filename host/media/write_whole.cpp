#include "write_whole.h"

#include "signals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask, which cannot be read without setting it.
mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

namespace pc {

bool writeWhole(const std::string& path, const FileFiller& fill, std::string& reason) {
    if (path.empty()) {
        reason = "empty path";
        return false;
    }
    std::string temporary = path + ".tmp.XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    pushKillCleanup(temporary.c_str());
    auto fail = [&](int error) {
        if (error != 0) {
            reason = std::strerror(error);
        }
        unlink(temporary.c_str());
        popKillCleanup();
        return false;
    };
    // mkostemp gives 0600; a new file normally gets 0666 less the umask.
    if (fchmod(fd, 0666 & ~currentUmask()) != 0) {
        int error = errno;
        close(fd);
        return fail(error);
    }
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
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail(errno);
    }
    popKillCleanup();
    return true;
}

} // namespace pc
