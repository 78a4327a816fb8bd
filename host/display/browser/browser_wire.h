// The messages between the server and its page. From the server, binary, a kind byte first:
//   FRAME_UPDATE: flags (1: the DAC follows), first row and row count (16 bits each, little
//                 endian), the DAC's 768 6-bit levels when flagged, then the rows' palette
//                 indices, 320 a row: only what changed since the viewer's last frame.
//   PALETTE_VIEW: the palette view's PALETTE_VIEW_WIDTH x PALETTE_VIEW_HEIGHT pixels as RGBA.
//   SCREENSHOT:   the length of the name to download it as (one byte), that name
//                 (ripplex-NNNN.png), then the screenshot's PNG bytes, as the window's F12
//                 writes them.
// and text: "hello <pixels> <scale>" first ("4:3" or "square", "fit" or "integer"), "palette 1"
// or "palette 0" as the palette view is shown or hidden, "fullscreen" to switch full screen,
// "notice <text>" with the host's notice as the other displays show it (empty text: none),
// "ended" last.
// From the page, text only, at most MAX_PAGE_MESSAGE bytes: "t" and UTF-8 text typed, "k" and
// a key's DOM name, "a" and the name of a key typed with Alt, "c" and a letter typed with Ctrl.
#pragma once

#include "host/display/browser/browser_exchange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr std::uint8_t FRAME_UPDATE = 1;
constexpr std::uint8_t PALETTE_VIEW = 2;
constexpr std::uint8_t SCREENSHOT = 3;
constexpr std::uint8_t UPDATE_HAS_DAC = 1;
constexpr std::size_t FRAME_UPDATE_HEADER = 6;
constexpr std::size_t MAX_PAGE_MESSAGE = 256;

// What a viewer was last sent.
struct ViewerPicture {
    bool sent = false;
    std::array<std::uint8_t, PC_FRAME_BYTES> pixels{};
    pc::DacTable dac{};
};

// The update that takes shown to frame, into out, and shown along; false (out empty) when
// there is nothing to send.
bool encodeFrameUpdate(const BrowserFrame& frame, ViewerPicture& shown,
                       std::vector<std::uint8_t>& out);

// The palette view of the frame, into out.
void encodePaletteView(const BrowserFrame& frame, std::vector<std::uint8_t>& out);

// The screenshot of the frame, to be downloaded as name, into out: 320x200, or 320x240 with the
// frame's aspect. Empty when it cannot be encoded.
void encodeScreenshot(const BrowserFrame& frame, const std::string& name,
                      std::vector<std::uint8_t>& out);

} // namespace host
