#include "host/media/screenshot.h"

#include "host/media/png_write.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "process/signals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool aspectOn = false;
constexpr int MAX_SCREENSHOTS = 9999;
} // namespace

namespace host {

void setAspectCorrection(bool on) {
    aspectOn = on;
}

bool aspectCorrection() {
    return aspectOn;
}

ScreenImage screenImage(bool aspect) {
    return screenImage(pcFrameMemory(), aspect);
}

ScreenImage screenImage(const std::uint8_t* frame, bool aspect) {
    ScreenImage image;
    image.width = PC_SCREEN_WIDTH;
    image.height = aspect ? ASPECT_HEIGHT : PC_SCREEN_HEIGHT;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int row = 0; row < image.height; ++row) {
        int source = aspect ? aspectSourceRow(row) : row;
        std::memcpy(&image.pixels[static_cast<std::size_t>(row) * image.width],
                    frame + static_cast<std::size_t>(source) * PC_SCREEN_WIDTH, PC_SCREEN_WIDTH);
    }
    return image;
}

bool writeScreenImage(const std::string& path, std::string& reason) {
    ScreenImage image = screenImage(aspectOn);
    return writeIndexedPng(path, image.pixels.data(), image.width, image.height,
                           expandPalette(pc::dacTable()), reason);
}

namespace {

// Moves the picture at staging to the first free number. Staging is gone afterwards.
bool moveToFreeNumber(const char* staging, std::string& name, std::string& reason) {
    for (int number = 1; number <= MAX_SCREENSHOTS; ++number) {
        char candidate[32];
        std::snprintf(candidate, sizeof candidate, "ripplex-%04d.png", number);
        if (link(staging, candidate) == 0) {
            unlink(staging);
            name = candidate;
            return true;
        }
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) {
            // No hard links here: reserve the number, then move the picture onto it.
            int reserved = open(candidate, O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (reserved >= 0) {
                close(reserved);
                if (std::rename(staging, candidate) == 0) {
                    name = candidate;
                    return true;
                }
                reason = std::strerror(errno);
                unlink(candidate);
                unlink(staging);
                return false;
            }
        }
        if (errno != EEXIST) {
            reason = std::strerror(errno);
            unlink(staging);
            return false;
        }
    }
    unlink(staging);
    reason = "ripplex-0001.png to ripplex-9999.png are all taken";
    return false;
}

} // namespace

bool writeScreenshot(std::string& name, std::string& reason) {
    // The picture is written under a name of its own first and then linked to the first free
    // number: link never replaces a file, so a number taken meanwhile is simply skipped.
    char staging[] = ".ripplex-screenshot-XXXXXX";
    int fd = mkstemp(staging);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(fd);
    process::pushKillCleanup(staging);
    bool written = writeScreenImage(staging, reason);
    if (written) {
        written = moveToFreeNumber(staging, name, reason);
    } else {
        unlink(staging);
    }
    process::popKillCleanup();
    return written;
}

void takeScreenshot() {
    std::string name, reason;
    if (writeScreenshot(name, reason)) {
        std::fprintf(stderr, "ripplex: screenshot %s\n", name.c_str());
    } else {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: cannot write screenshot: %s\n", reason.c_str());
    }
}

} // namespace host
