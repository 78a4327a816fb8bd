/*
 * Turns frame memory and the DAC's colours into indexed PNGs, either at a path the caller names or
 * under the first free number in the pictures folder. Both ways build a ScreenImage first,
 * stretched or not by the shared aspect setting, and hand it to the PNG writer with the palette
 * expanded at that moment. A key press goes through takeScreenshot, which checks the time of the
 * last accepted press, has the files written and then reports the result. A second picture from
 * the caller's writer may go with the screen's, and its failure does not undo the first.
 */
#include "host/media/screenshot.h"

#include "host/display/notices.h"
#include "host/media/pictures_folder.h"
#include "host/media/png_write.h"
#include "host/private/new_file.h"
#include "host/terminal_text.h"
#include "pc/machine.h"
#include "pc/pc.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {
using Clock = std::chrono::steady_clock;
// Read anew for each picture written here, so a change takes effect from the next one.
bool aspectOn = false;
// When the last screenshot and the last recording start by key were made.
std::optional<Clock::time_point> pictureKeyAt[2];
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
        // Stretched rows 0 and 1 both come from source row 0, rows 6 and 7 from row 5, and the
        // last, 239, from 199.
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

bool putScreenImage(std::FILE* file, std::string& reason) {
    ScreenImage image = screenImage(aspectOn);
    return putIndexedPng(file, image.pixels.data(), image.width, image.height,
                         expandPalette(pc::dacTable()), reason);
}

} // namespace

bool writeScreenshot(std::string& name, std::string& reason, const PictureWriter& writeView,
                     std::string* viewReason) {
    // The pictures are written into files of their own, unnamed until whole, and then linked to
    // the first free number: a link never replaces a file or follows one, so a number taken
    // meanwhile is simply skipped.
    PicturesFolder folder;
    if (!folder.open(reason)) {
        return false;
    }
    NewFile screen;
    if (!screen.make(folder.fd(), folder.path())) {
        reason = std::strerror(errno);
        return false;
    }
    // Filled before any number is tried, so a failed write takes no name in the folder.
    if (!screen.fill(putScreenImage, reason)) {
        return false;
    }
    NewFile view;
    bool viewWritten = false;
    // A failure in this block only leaves viewWritten false; the screen's picture goes on to get
    // its name.
    if (writeView) {
        viewWritten = view.make(folder.fd(), folder.path());
        if (!viewWritten) {
            *viewReason = std::strerror(errno);
        } else {
            viewWritten = view.fill(writeView, *viewReason);
        }
    }
    for (int number = 1; number <= MAX_NUMBERED; ++number) {
        const std::string screenName = numberedName(number, ".png");
        const std::string viewName = numberedName(number, "-view.png");
        // Looked at before the screen's picture is claimed, since that claim settles the number:
        // an old ripplex-0003-view.png rules out 3 even when ripplex-0003.png is free.
        if (writeView && nameTaken(folder, viewName)) {
            continue;
        }
        const Claim screenClaim = screen.claim(screenName);
        if (screenClaim == Claim::taken) {
            continue;
        }
        // Only a taken name moves on to the next number; any other error ends the search.
        if (screenClaim == Claim::failed) {
            reason = std::strerror(errno);
            return false;
        }
        name = folder.pathOf(screenName);
        // The view's name can still be taken between the check above and this claim; the
        // screenshot then counts as written without its view.
        if (viewWritten) {
            const Claim viewClaim = view.claim(viewName);
            if (viewClaim != Claim::named) {
                *viewReason = viewClaim == Claim::taken ? "its name was taken meanwhile"
                                                        : std::strerror(errno);
            }
        }
        return true;
    }
    reason = allNumbersTaken(folder, ".png");
    return false;
}

// Each kind of key has its own time, so a screenshot does not hold back a recording's start.
// Refused presses leave the time alone: of presses at 0, 100, 200 and 300 ms, those at 0 and 300
// pass.
bool pictureKeyAllowed(PictureKey key) {
    std::optional<Clock::time_point>& last = pictureKeyAt[static_cast<int>(key)];
    const Clock::time_point now = Clock::now();
    if (last && now - *last < std::chrono::milliseconds(PICTURE_KEY_PAUSE_MS)) {
        return false;
    }
    // Set before anything is written, so a screenshot that then fails still starts the pause.
    last = now;
    return true;
}

void resetPictureKeys() {
    for (std::optional<Clock::time_point>& last : pictureKeyAt) {
        last.reset();
    }
}

void takeScreenshot(const PictureWriter& writeView) {
    if (!pictureKeyAllowed(PictureKey::screenshot)) {
        return;
    }
    std::string name, reason, viewReason;
    bool written = false;
    // Running out of memory is reported as a failed screenshot instead of leaving this function as
    // an exception.
    try {
        written = writeScreenshot(name, reason, writeView, &viewReason);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    }
    if (!written) {
        pc::noteFileFailure();
        noteFailure("cannot write screenshot: " + reason);
        return;
    }
    if (!writeView) {
        noteSaved("screenshot", name);
        return;
    }
    // Drops the four characters of ".png" to rebuild the name writeScreenshot used:
    // ripplex-0007.png gives ripplex-0007-view.png.
    const std::string viewName = name.substr(0, name.size() - 4) + "-view.png";
    // An empty reason is the sign that the view was written and named too.
    if (viewReason.empty()) {
        noteSaved("screenshot", name, viewName);
    } else {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: screenshot %s; cannot write %s: %s\n",
                     escapeForTerminal(name).c_str(), escapeForTerminal(viewName).c_str(),
                     viewReason.c_str());
        showFailure(fileNameOf(name) + " saved; cannot write " + fileNameOf(viewName) + ": " +
                    viewReason);
    }
}

} // namespace host
