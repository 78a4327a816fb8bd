/*
 * Turns a published frame into the binary messages a viewer's page receives: a picture update, the
 * palette view or a screenshot. Each encoder clears and refills the caller's buffer, whose first
 * byte tells the kind of message. Only the picture update keeps state between calls, in the
 * viewer's own ViewerPicture.
 */
#include "host/display/browser/browser_wire.h"

#include "host/display/palette_view.h"
#include "host/media/png_write.h"
#include "host/media/screenshot.h"

#include <algorithm>
#include <cstring>

namespace host {

// Sends one band of rows, from the first that differs to the last. It returns false, with out
// empty, when neither pixels nor DAC changed. On true, shown already counts the message as
// delivered, so the caller must send it.
bool encodeFrameUpdate(const BrowserFrame& frame, ViewerPicture& shown,
                       std::vector<std::uint8_t>& out) {
    out.clear();
    const bool dacChanged = !shown.sent || frame.dac != shown.dac;
    int first = 0;
    int last = PC_SCREEN_HEIGHT - 1;
    if (shown.sent) {
        const auto rowDiffers = [&](int row) {
            const std::size_t at = static_cast<std::size_t>(row) * PC_SCREEN_WIDTH;
            return std::memcmp(&frame.pixels[at], &shown.pixels[at], PC_SCREEN_WIDTH) != 0;
        };
        while (first < PC_SCREEN_HEIGHT && !rowDiffers(first)) {
            ++first;
        }
        // Row first is known to differ, so the search stops there at the latest; when no row
        // differs, first is already past last and nothing is compared.
        while (last > first && !rowDiffers(last)) {
            --last;
        }
    }
    // Changes in rows 10 and 12 give 3 rows, row 11 included; a DAC change alone gives 0.
    const int rows = first < PC_SCREEN_HEIGHT ? last - first + 1 : 0;
    if (rows == 0 && !dacChanged) {
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(rows) * PC_SCREEN_WIDTH;
    out.reserve(FRAME_UPDATE_HEADER + (dacChanged ? frame.dac.size() : 0) + bytes);
    out.push_back(FRAME_UPDATE);
    out.push_back(dacChanged ? UPDATE_HAS_DAC : 0);
    // Low byte first: 300 goes out as 44, then 1.
    out.push_back(static_cast<std::uint8_t>(first & 0xFF));
    out.push_back(static_cast<std::uint8_t>(first >> 8));
    out.push_back(static_cast<std::uint8_t>(rows & 0xFF));
    out.push_back(static_cast<std::uint8_t>(rows >> 8));
    if (dacChanged) {
        out.insert(out.end(), frame.dac.begin(), frame.dac.end());
    }
    const std::size_t at = static_cast<std::size_t>(first) * PC_SCREEN_WIDTH;
    out.insert(out.end(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(at),
               frame.pixels.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    std::memcpy(&shown.pixels[at], &frame.pixels[at], bytes);
    shown.dac = frame.dac;
    shown.sent = true;
    return true;
}

void encodePaletteView(const BrowserFrame& frame, std::vector<std::uint8_t>& out) {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(PALETTE_VIEW_WIDTH) *
                                    PALETTE_VIEW_HEIGHT);
    drawPaletteView(argb.data(), PALETTE_VIEW_WIDTH, frame.dac, frame.pixels.data(),
                    frame.activity);
    out.clear();
    out.reserve(1 + argb.size() * 4);
    out.push_back(PALETTE_VIEW);
    for (std::uint32_t pixel : argb) {
        // Red, green, blue, then full opacity: 0x00123456 becomes 12 34 56 FF in hex.
        out.push_back(static_cast<std::uint8_t>(pixel >> 16));
        out.push_back(static_cast<std::uint8_t>(pixel >> 8));
        out.push_back(static_cast<std::uint8_t>(pixel));
        out.push_back(255);
    }
}

void encodeScreenshot(const BrowserFrame& frame, const std::string& name,
                      std::vector<std::uint8_t>& out) {
    const ScreenImage image = screenImage(frame.pixels.data(), frame.aspect);
    std::vector<std::uint8_t> png =
        encodeIndexedPng(image.pixels.data(), image.width, image.height, expandPalette(frame.dac));
    out.clear();
    // An empty out tells the viewer there is nothing to write, so it goes on to its other
    // messages.
    if (png.empty()) {
        return;
    }
    // The length must fit its single byte, so a longer name is cut.
    const std::size_t nameLength = std::min<std::size_t>(name.size(), 255);
    out.reserve(2 + nameLength + png.size());
    out.push_back(SCREENSHOT);
    out.push_back(static_cast<std::uint8_t>(nameLength));
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(nameLength));
    out.insert(out.end(), png.begin(), png.end());
}

} // namespace host
