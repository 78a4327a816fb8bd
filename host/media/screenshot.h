// Pictures of the emulated screen for captures, screenshots and the recording: frame memory
// through the DAC, optionally stretched to the 4:3 shape of the monitor.
#pragma once

#include "host/screen_geometry.h"
#include "pc/pc.h"

#include <cstdint>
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

// The screen as an indexed PNG at path, as the aspect setting asks.
bool writeScreenImage(const std::string& path, std::string& reason);

// Writes the screen to the next free ripplex-NNNN.png in the pictures folder (made when first
// needed), never over an existing file. Gives the path written, or false with the reason.
bool writeScreenshot(std::string& name, std::string& reason);

// Writes a screenshot as a display's key asks and reports on standard error the name written
// or why nothing was.
void takeScreenshot();

// What was saved last by a key ("screenshot <path>", "recording <path>"), for the displays to
// show for a moment; serial counts the notices. noteSaved also writes it on standard error.
struct SavedNotice {
    std::string text;
    std::uint64_t serial = 0;
};
void noteSaved(const std::string& what);
const SavedNotice& savedNotice();

} // namespace host
