#include "host/media/screenshot.h"

#include "host/display/notices.h"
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
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool aspectOn = false;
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

// Takes a claimed name back: the picture is at staging again and the name is free.
void unclaim(Claim how, const std::string& staging, const std::string& name) {
    if (how == Claim::moved) {
        std::rename(name.c_str(), staging.c_str());
    } else {
        unlink(name.c_str());
    }
}

// A picture written under a staging name of its own in the folder, removed if a second signal
// ends the process meanwhile.
struct Staged {
    std::string path;
    bool made = false;
    ~Staged() {
        if (made) {
            unlink(path.c_str());
            process::popKillCleanup();
        }
    }
    bool write(const std::string& folder, const PictureWriter& writer, std::string& reason) {
        path = folder + "/.ripplex-screenshot-XXXXXX";
        int fd = mkstemp(path.data());
        if (fd < 0) {
            reason = std::strerror(errno);
            return false;
        }
        close(fd);
        made = true;
        process::pushKillCleanup(path.c_str());
        return writer(path, reason);
    }
};

// Moves the screen's picture, and the view's where there is one, to the first number where
// every name is free; with viewAsked, also the view's name where its picture could not be made.
bool claimFreeNumber(const std::string& folder, Staged& screen, Staged* view, bool viewAsked,
                     std::string& name, std::string& reason) {
    for (int number = 1; number <= MAX_NUMBERED; ++number) {
        const std::string screenName = numberedName(folder, number, ".png");
        const std::string viewName = numberedName(folder, number, "-view.png");
        struct stat existing;
        if (view == nullptr && viewAsked && lstat(viewName.c_str(), &existing) == 0) {
            continue;
        }
        const Claim screenClaim = claimName(screen.path, screenName);
        if (screenClaim == Claim::taken) {
            continue;
        }
        if (screenClaim == Claim::failed) {
            reason = std::strerror(errno);
            return false;
        }
        if (view != nullptr) {
            const Claim viewClaim = claimName(view->path, viewName);
            if (viewClaim == Claim::taken || viewClaim == Claim::failed) {
                const int error = errno;
                unclaim(screenClaim, screen.path, screenName);
                if (viewClaim == Claim::taken) {
                    continue;
                }
                reason = std::strerror(error);
                return false;
            }
        }
        name = screenName;
        return true;
    }
    reason = allNumbersTaken(".png");
    return false;
}

} // namespace

bool writeScreenshot(std::string& name, std::string& reason, const PictureWriter& writeView,
                     std::string* viewReason) {
    // The pictures are written under names of their own first and then linked to the first free
    // number: link never replaces a file or follows a link, so a number taken meanwhile is
    // simply skipped.
    std::string folder;
    if (!openPicturesFolder(folder, reason)) {
        return false;
    }
    Staged screen;
    if (!screen.write(folder, writeScreenImage, reason)) {
        return false;
    }
    Staged view;
    bool viewWritten = writeView && view.write(folder, writeView, *viewReason);
    return claimFreeNumber(folder, screen, viewWritten ? &view : nullptr, bool(writeView), name,
                           reason);
}

void takeScreenshot() {
    std::string name, reason;
    if (writeScreenshot(name, reason)) {
        noteSaved("screenshot", name);
    } else {
        pc::noteFileFailure();
        noteFailure("cannot write screenshot: " + reason);
    }
}

} // namespace host
