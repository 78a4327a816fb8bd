/*
 * Follows a frame on its way to a terminal that draws pixels: placing it, enlarging it, encoding
 * it for a protocol and wrapping the result for tmux. The placement comes first, because its width
 * and height set the size of the buffer that scaleFrame fills, and encodePicture needs that same
 * placement along with the DAC. The test of the PNG runs this whole chain and decodes the output
 * again, to compare it with what went in.
 */
#include "host/display/terminal/terminal_graphics.h"
#include "host/media/screen_colours.h"
#include "host/media/screenshot.h"
#include "pc/pc.h"
#include "tests/support/png_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using host::PixelPicture;

struct PlaceCase {
    int columns, rows, cellWidth, cellHeight;
    // Square pixels keep the frame's 200 rows; otherwise they are stretched to 240. At twice the
    // size that is 400 or 480 pixels.
    bool square;
    // In the order scale, width, height, left, top, columns, rows. The first three are in pixels
    // or a factor, the others in cells; a scale of 0 means that no picture fits.
    PixelPicture expected;
};

// Traced for 120x60 cells of 6x13: 720 / 320 allows 2 and 59 * 13 = 767 over 240 allows 3, so the
// scale is 2. 640 / 6 rounds up to 107 columns and 480 / 13 to 37 rows. Half of the free cells,
// (120 - 107) / 2 and (59 - 37) / 2, rounded down, gives left 6 and top 11.
TEST(TerminalGraphics, ThePictureIsAWholeMultipleCentredAboveTheLastRow) {
    const PlaceCase cases[] = {
        // xterm's 6x13 cells, 120x60: twice, 640x480 on 107x37 cells.
        {120, 60, 6, 13, false, {2, 640, 480, 6, 11, 107, 37}},
        {120, 60, 6, 13, true, {2, 640, 400, 6, 14, 107, 31}},
        // 80x24 of 10x20: 800x460 above the last row, so once.
        {80, 24, 10, 20, false, {1, 320, 240, 24, 5, 32, 12}},
        // The last row does not count: 240 pixels need 13 rows of 20 and a free one.
        {80, 12, 10, 20, false, {0, 0, 0, 0, 0, 0, 0}},
        {80, 13, 10, 20, false, {1, 320, 240, 24, 0, 32, 12}},
        {31, 40, 10, 20, false, {0, 0, 0, 0, 0, 0, 0}},                // too narrow for 320 pixels
        {1000, 500, 10, 20, false, {4, 1280, 960, 436, 225, 128, 48}}, // at most four times
        {0, 24, 10, 20, false, {}},
        {80, 24, 0, 20, false, {}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " of " << c.cellWidth
                                        << "x" << c.cellHeight << (c.square ? " square" : ""));
        const PixelPicture got =
            host::placePixelPicture(c.columns, c.rows, c.cellWidth, c.cellHeight, c.square);
        EXPECT_EQ(got.scale, c.expected.scale);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.columns, c.expected.columns);
        EXPECT_EQ(got.rows, c.expected.rows);
    }
}

// The cell size from the terminal's size in pixels, else from its answer, else assumed.
TEST(TerminalGraphics, TheCellSizeComesFromTheTerminalOrIsAssumed) {
    host::TerminalGraphics sixel;
    sixel.protocol = host::TerminalProtocol::sixel;
    host::TerminalGraphics answered = sixel;
    answered.cellWidth = 6;
    answered.cellHeight = 13;
    host::TerminalGraphics symbols = answered;
    symbols.protocol = host::TerminalProtocol::symbols;
    EXPECT_EQ(host::placeTerminalPixels(120, 60, 720, 780, sixel, false).scale, 2);
    // 1200 / 120 by 1200 / 60 makes cells of 10x20, which win over the answered 6x13; those would
    // give 2.
    EXPECT_EQ(host::placeTerminalPixels(120, 60, 1200, 1200, answered, false).scale, 3);
    EXPECT_EQ(host::placeTerminalPixels(120, 60, 0, 0, answered, false).scale, 2);
    EXPECT_EQ(host::placeTerminalPixels(120, 60, 0, 0, sixel, false).scale, 3); // 10x20 cells
    // Symbols take no pixel picture, even with a known cell size.
    EXPECT_EQ(host::placeTerminalPixels(120, 60, 720, 780, symbols, false).scale, 0);
}

// A frame whose every pixel tells its place, and a DAC with every level.
std::vector<std::uint8_t> testFrame() {
    std::vector<std::uint8_t> frame(PC_FRAME_BYTES);
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
            // The value wraps at 256, but neighbours differ by 7 across and 3 down, so being off
            // by one row or column shows.
            frame[static_cast<std::size_t>(y) * PC_SCREEN_WIDTH + x] =
                static_cast<std::uint8_t>(x * 7 + y * 3);
        }
    }
    return frame;
}

pc::DacTable testDac() {
    pc::DacTable dac{};
    for (std::size_t i = 0; i < dac.size(); ++i) {
        // 5 and 64 share no factor, so 64 entries in a row run through all levels from 0 to 63,
        // and the three components of a colour differ.
        dac[i] = static_cast<std::uint8_t>((i * 5) % 64);
    }
    return dac;
}

TEST(TerminalGraphics, ScalingRepeatsPixelsAndTheCapturesRows) {
    const std::vector<std::uint8_t> frame = testFrame();
    for (bool square : {false, true}) {
        const PixelPicture picture = host::placePixelPicture(120, 60, 8, 16, square);
        // The comparison below divides by 3, so it holds for this scale only.
        ASSERT_EQ(picture.scale, 3);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(picture.width) * picture.height);
        host::scaleFrame(frame.data(), picture, out.data());
        for (int y = 0; y < picture.height; ++y) {
            // y / 3 is a row of the picture before enlarging: already a frame row when square,
            // else one of 240 that has to be mapped back to the frame's 200.
            const int row = square ? y / 3 : host::aspectSourceRow(y / 3);
            for (int x = 0; x < picture.width; ++x) {
                ASSERT_EQ(out[static_cast<std::size_t>(y) * picture.width + x],
                          frame[static_cast<std::size_t>(row) * PC_SCREEN_WIDTH + x / 3])
                    << x << "," << y << (square ? " square" : "");
            }
        }
    }
}

// Collects 6 bits a character and takes out a byte once 8 are there: two characters make 12 bits,
// of which the upper 8 leave and 4 wait. Bits already used stay in group, but the cast to a byte
// cuts them off. Padding adds nothing.
std::vector<std::uint8_t> fromBase64(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || at == nullptr) {
            continue;
        }
        group = (group << 6) | static_cast<std::uint32_t>(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
        }
    }
    return bytes;
}

// The PNG that kitty and iTerm2 get holds the enlarged frame and the DAC's colours exactly.
TEST(TerminalGraphics, KittyAndITerm2GetTheExactPixels) {
    const std::vector<std::uint8_t> frame = testFrame();
    const pc::DacTable dac = testDac();
    const PixelPicture picture = host::placePixelPicture(100, 40, 9, 18, false);
    ASSERT_EQ(picture.scale, 2);
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(picture.width) * picture.height);
    host::scaleFrame(frame.data(), picture, scaled.data());
    ScratchDir scratch;
    for (host::TerminalProtocol protocol :
         {host::TerminalProtocol::kitty, host::TerminalProtocol::iterm2}) {
        const std::string sequence = host::encodePicture(protocol, scaled.data(), picture, dac);
        std::string data;
        if (protocol == host::TerminalProtocol::kitty) {
            // Commands of at most 4096 bytes of data, the first placing image 1, the last
            // ending it.
            ASSERT_EQ(sequence.rfind("\x1b_Ga=T,f=100,i=1,q=2,C=1,m=1;", 0), 0u);
            std::size_t at = 0;
            std::string last;
            // Each command is a header up to its first semicolon, then data, then ESC and a
            // backslash. Only the joined data is decoded, and last ends up with the header of the
            // final command.
            while (at < sequence.size()) {
                const std::size_t start = sequence.find(';', at) + 1;
                const std::size_t end = sequence.find("\x1b\\", start);
                // Must stop here: npos + 2 would wrap round to 1 and the loop would start over.
                ASSERT_NE(end, std::string::npos);
                ASSERT_LE(end - start, 4096u);
                data += sequence.substr(start, end - start);
                last = sequence.substr(at, start - at);
                at = end + 2;
            }
            EXPECT_EQ(last, "\x1b_Gm=0;");
        } else {
            const std::string start = "\x1b]1337;File=inline=1;size=";
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a test of the prefix.
            ASSERT_EQ(sequence.rfind(start, 0), 0u);
            EXPECT_NE(sequence.find(";width=640px;height=480px;preserveAspectRatio=0;"),
                      std::string::npos);
            ASSERT_EQ(sequence.back(), '\a');
            const std::size_t colon = sequence.find(':');
            // Leaves out the colon and the closing bell: with the colon at 50 of 100 characters,
            // the data is the 48 from 51 to 98.
            data = sequence.substr(colon + 1, sequence.size() - colon - 2);
            // stoul stops at the semicolon after the number. The size counts the decoded bytes,
            // not the base64 characters.
            EXPECT_EQ(std::stoul(sequence.substr(start.size())), fromBase64(data).size());
        }
        const std::vector<std::uint8_t> png = fromBase64(data);
        const std::string path = scratch.file("picture.png");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        IndexedPng read;
        std::string why;
        ASSERT_TRUE(readIndexedPng(path, read, why)) << why;
        EXPECT_EQ(read.width, picture.width);
        EXPECT_EQ(read.height, picture.height);
        EXPECT_TRUE(read.indices == scaled);
        // 256 colours of three components. The DAC's levels are widened to the 8 bits a PNG
        // palette holds before they are compared.
        for (std::size_t i = 0; i < 768; ++i) {
            ASSERT_EQ(read.palette[i], host::expandLevel(dac[i])) << i;
        }
    }
}

TEST(TerminalGraphics, TmuxPassesOnWhatIsWrapped) {
    // Each ESC inside is doubled, so that tmux does not take the inner ESC and backslash for the
    // end of its own wrapper; the single one at the end closes it.
    EXPECT_EQ(host::wrapForTmux("\x1bPq#0!4~\x1b\\"), "\x1bPtmux;\x1b\x1bPq#0!4~\x1b\x1b\\\x1b\\");
    EXPECT_EQ(host::clearPictures(host::TerminalProtocol::sixel, false), "\x1b[2J");
    // Only kitty's delete command is wrapped. Clearing the screen is left for tmux to carry out
    // itself.
    EXPECT_EQ(host::clearPictures(host::TerminalProtocol::kitty, true),
              "\x1bPtmux;\x1b\x1b_Ga=d,d=A,q=2\x1b\x1b\\\x1b\\\x1b[2J");
}

} // namespace
