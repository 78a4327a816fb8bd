/*
 * Saves a picture of one byte per pixel as a PNG, so that the target path changes only by the
 * rename of a finished file. Pixels and an expanded DAC palette go through libpng into a temporary
 * file, which is flushed, synced, closed and then renamed. From its creation until it is renamed
 * or unlinked, that file stands on the kill clean-up list, and each way out after the push pops it
 * again. Failures return false with the cause in reason.
 */
#include "png_write.h"

#include "pc.h"
#include "signals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask, which cannot be read without setting it.
mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The result is the path plus a suffix: "out/a.png" gives "out/a.png.tmp.XXXXXX". Staying in the
// target's folder keeps both names on one file system, which rename needs.
std::string temporaryTemplate(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + name + ".tmp.XXXXXX";
}

// Encodes the picture into an open file; false with the reason on failure.
bool encode(std::FILE* file, const std::uint8_t* pixels, int width, int height,
            const pc::RgbPalette& palette, std::string& reason) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    // Cleared so that an errno left by an earlier call is not reported; if it is still 0 after a
    // failure, libpng's own message is used.
    errno = 0;
    // The row stride equals width, so rows must be packed without padding.
    if (!png_image_write_to_stdio(&image, file, 0, pixels, width, palette.data())) {
        reason = errno != 0 ? std::strerror(errno) : image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace

namespace pc {

RgbPalette expandPalette(const DacTable& dac) {
    RgbPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Only the low six bits count: 0xFF is expanded as 63.
        palette[i] = expandLevel(dac[i] & 0x3F);
    }
    return palette;
}

bool writeIndexedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                     const RgbPalette& palette, std::string& reason) {
    if (path.empty()) {
        reason = "empty path";
        return false;
    }
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        reason = "empty picture";
        return false;
    }
    // A temporary file beside the target, renamed over it when complete.
    std::string temporary = temporaryTemplate(path);
    // mkstemp replaces the X's in the string itself, so temporary names the real file from here
    // on.
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    pushKillCleanup(temporary.c_str());
    // Takes the error by value, since unlink may change errno; 0 keeps the reason that encode has
    // already set.
    auto fail = [&](int error) {
        if (error != 0) {
            reason = std::strerror(error);
        }
        unlink(temporary.c_str());
        popKillCleanup();
        return false;
    };
    // mkstemp gives 0600; a new file normally gets 0666 less the umask.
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
    bool written = encode(file, pixels, width, height, palette, reason);
    // fsync sees only what has left the stdio buffer, so fflush comes first.
    if (written && (std::fflush(file) != 0 || fsync(fd) != 0)) {
        int error = errno;
        std::fclose(file);
        return fail(error);
    }
    // fclose stands first in the condition so that it also runs after a failed encode; it closes
    // fd too.
    if (std::fclose(file) != 0 && written) {
        return fail(errno);
    }
    if (!written) {
        return fail(0);
    }
    // rename replaces whatever is at the path: a symbolic link there is replaced by the
    // file, not followed.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail(errno);
    }
    popKillCleanup();
    return true;
}

bool writeScreenPng(const std::string& path, std::string& reason) {
    return writeIndexedPng(path, pcFrameMemory(), PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT,
                           expandPalette(dacTable()), reason);
}

} // namespace pc
