// Presentation: a colour clear copies the picture to frame memory and zeroes the picture.
#include "tests/vgadriver/driver_fixture.h"

#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"

#include <algorithm>

namespace {

using PresentTest = DriverTest;

bool allZero(const std::uint8_t* bytes) {
    return std::all_of(bytes, bytes + PC_FRAME_BYTES, [](std::uint8_t b) { return b == 0; });
}

// Gives neighbouring bytes and neighbouring rows different values, so a copy shifted by a pixel or
// a row is noticed: bytes 0, 1 and 2 are 3, 10 and 17, and byte 320, just below byte 0, is 196.
void fillPattern(std::uint8_t* bytes) {
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 320 + 3);
    }
}

// The second way passes a 5 x 5 rectangle, yet the whole picture must be copied and zeroed, just
// as in the full clear and the direct flush.
TEST_F(PresentTest, ClearPresentsThenZeroesTheWholePicture) {
    const struct {
        const char* name;
        void (*present)();
    } ways[] = {
        {"full clear", [] { vgaClearBuffer(nullptr, 1, 0, 0, 0, 0); }},
        {"scissored clear", [] { vgaClearBuffer(nullptr, 0, 10, 20, 5, 5); }},
        {"flush", [] { vgaFlushBackBuffer(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        fillPattern(picture.data());
        // Copied first, since presenting zeroes the picture it would be compared with.
        const auto drawn = picture;
        way.present();
        EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), pcFrameMemory()));
        EXPECT_TRUE(allZero(picture.data()));

        way.present(); // the next clear shows an empty picture
        EXPECT_TRUE(allZero(pcFrameMemory()));
    }
}

TEST_F(PresentTest, ShowFrameAndClearValuesChangeNothing) {
    fillPattern(picture.data());
    // A constant differs from the pattern in the picture, so a copy in either direction would
    // show.
    std::fill(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES, 9);
    const auto drawn = picture;
    vgaShowFrame();
    vgaSetClearColor(nullptr, 255, 255, 255, 255);
    vgaSetClearIndex(nullptr, 5);
    EXPECT_EQ(picture, drawn);
    EXPECT_TRUE(std::all_of(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES,
                            [](std::uint8_t b) { return b == 9; }));
    // The clear values set above, white and index 5, have no effect: the picture is still filled
    // with 0.
    vgaClearBuffer(nullptr, 1, 0, 0, 320, 200);
    EXPECT_TRUE(allZero(picture.data()));
}

TEST_F(PresentTest, WithoutAContextTheScreenIsLeftAlone) {
    // With the picture being frame memory itself, presenting would have the same block as source
    // and target, and zeroing it would blank the screen. Both calls must therefore leave it
    // untouched.
    BackBuffer = pcFrameMemory();
    fillPattern(pcFrameMemory());
    std::array<std::uint8_t, PC_FRAME_BYTES> shown;
    std::copy(pcFrameMemory(), pcFrameMemory() + PC_FRAME_BYTES, shown.begin());
    vgaFlushBackBuffer();
    vgaClearBuffer(nullptr, 1, 0, 0, 0, 0);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), pcFrameMemory()));
}

} // namespace
