#include "host/media/screenshot.h"

#include "host/media/pictures_folder.h"
#include "host/media/png_write.h"
#include "host/terminal_text.h"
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
host::SavedNotice lastSaved;
} // namespace

namespace host {

void setAspectCorrection(bool on) {
    aspectOn = on;
}

bool aspectCorrection() {
    return aspectOn;
}

ScreenImage screenImage(bool aspect) {
    ScreenImage image;
    image.width = PC_SCREEN_WIDTH;
    image.height = aspect ? ASPECT_HEIGHT : PC_SCREEN_HEIGHT;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const std::uint8_t* frame = pcFrameMemory();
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

bool writeScreenshot(std::string& name, std::string& reason) {
    std::string folder;
    if (!openPicturesFolder(folder, reason)) {
        return false;
    }
    // The picture is written under a name of its own first and then linked to the first free
    // number: link never replaces a file, so a number taken meanwhile is simply skipped.
    std::string staging = folder + "/.ripplex-screenshot-XXXXXX";
    int fd = mkstemp(staging.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(fd);
    process::pushKillCleanup(staging.c_str());
    bool written = writeScreenImage(staging, reason);
    if (written) {
        written = moveToFreeNumber(staging, folder, ".png", name, reason);
    } else {
        unlink(staging.c_str());
    }
    process::popKillCleanup();
    return written;
}

void noteSaved(const std::string& what) {
    lastSaved.text = what;
    ++lastSaved.serial;
    std::fprintf(stderr, "ripplex: %s\n", escapeForTerminal(what).c_str());
}

const SavedNotice& savedNotice() {
    return lastSaved;
}

void takeScreenshot() {
    std::string name, reason;
    if (writeScreenshot(name, reason)) {
        noteSaved("screenshot " + name);
    } else {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: cannot write screenshot: %s\n", reason.c_str());
    }
}

} // namespace host
