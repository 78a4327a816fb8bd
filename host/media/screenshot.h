// Pictures of the emulated screen for captures, screenshots and the recording: frame memory
// through the DAC, optionally stretched to the 4:3 shape of the monitor.
#pragma once

#include "host/screen_geometry.h"
#include "pc/pc.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Stretch captures, screenshots and the recording to 320x240 by repeating rows.
void setAspectCorrection(bool on);
bool aspectCorrection();

// Source row of each of the 240 rows of the stretched picture: every fifth row is doubled.
constexpr int aspectSourceRow(int row) {
    return row * 5 / 6;
}

// Frame memory as the picture to write: 320x200, or 320x240 with aspect correction.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};
ScreenImage screenImage(bool aspect);
// The same of a copy of frame memory (PC_FRAME_BYTES indices).
ScreenImage screenImage(const std::uint8_t* frame, bool aspect);

// The screen as an indexed PNG at path, as the aspect setting asks.
bool writeScreenImage(const std::string& path, std::string& reason);

// Puts a picture into an open file, or gives false with the reason.
using PictureWriter = std::function<bool(std::FILE* file, std::string& reason)>;

// Writes the screen to the next free ripplex-NNNN.png in the pictures folder (made when first
// needed), never over an existing file or through a link. Gives the path written, or false with
// the reason. With writeView, a second picture of the same number, ripplex-NNNN-view.png, is
// written through it: the number is one where both names are free; when the view cannot be
// written the screen's picture is still written, and viewReason tells why.
bool writeScreenshot(std::string& name, std::string& reason, const PictureWriter& writeView = {},
                     std::string* viewReason = nullptr);

// Whether a screenshot, or a recording's start, may be made now that a display's key asks for
// one: at most one screenshot and one start in PICTURE_KEY_PAUSE_MS, whichever display the key
// came from, so that a held or repeated key makes one file, not hundreds. A key refused does
// nothing.
constexpr int PICTURE_KEY_PAUSE_MS = 250;
enum class PictureKey { screenshot, recording };
bool pictureKeyAllowed(PictureKey key);
void resetPictureKeys();

// Writes a screenshot (with the view, as writeScreenshot) as a display's key asks, unless
// pictureKeyAllowed says no, and reports on standard error the names written or why nothing was.
void takeScreenshot(const PictureWriter& writeView = {});

} // namespace host
