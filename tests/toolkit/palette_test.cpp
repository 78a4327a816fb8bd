// Palette services: the DAC contents they leave and the trace lines of wkSetOneColor.
#include "tests/toolkit/toolkit_fixture.h"

#include <cmath>
#include <limits>

namespace {

using Entry = std::array<int, 3>;

// Adds to the fixture a known DAC background, against which a test can tell a written entry from
// an untouched one.
class PaletteTest : public ToolkitTest {
  protected:
    // A pattern that no service writes, to see which entries a call leaves alone.
    static void fillDac() {
        // The components differ from one another, so no grey level, whose three components are
        // equal, can be mistaken for this pattern.
        for (int i = 0; i < 256; ++i) {
            wkSetPaletteEntry(i, 1, 2, 3);
        }
    }
};

TEST_F(PaletteTest, SetPaletteEntryWritesComponentsUnchangedAndPrintsNothing) {
    wkSetPaletteEntry(7, 63, 0, 0);
    EXPECT_EQ(dacEntry(7), (Entry{63, 0, 0}));
    wkSetPaletteEntry(8, 1, 2, 3);
    EXPECT_EQ(dacEntry(8), (Entry{1, 2, 3}));
    wkSetPaletteEntry(300, 10, 20, 30); // low 8 bits of the index: entry 44
    EXPECT_EQ(dacEntry(44), (Entry{10, 20, 30}));
    wkSetPaletteEntry(-1, 4, 5, 6); // entry 255
    EXPECT_EQ(dacEntry(255), (Entry{4, 5, 6}));
    // The fixture's sink appends to output, so one check here covers the four calls above.
    EXPECT_EQ(output, "");
}

// The index is what the call receives and entry is where the colour lands; they differ for 300,
// which lands in entry 44. The levels are compared after reduction to 6 bits, while the line shows
// the byte before it.
struct OneColorCase {
    std::int32_t index;
    float r, g, b;
    int entry;
    Entry levels;
    const char* line;
};

// The expected levels are the component times 63 with the fraction dropped: 0.5 gives 31.5 and so
// 31, 0.99 gives 62.37 and so 62. A negative product wraps in the byte: -0.5 gives -31, printed as
// 225.
TEST_F(PaletteTest, SetOneColorTruncatesTracesAndWrites) {
    const float oneSixtyThird = static_cast<float>(1.0 / 63.0); // slightly above 1/63
    // The two neighbouring floats print alike as 0.015873, so the levels 1 and 0 are what tells
    // them apart.
    const float justBelow = std::nextafter(oneSixtyThird, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const OneColorCase cases[] = {
        {5,
         1.0f,
         0.5f,
         0.0f,
         5,
         {63, 31, 0},
         "wkSetOneColor 5 1.000000 0.500000 0.000000 - 63 31 0\n"},
        {1,
         1.0f,
         1.0f,
         1.0f,
         1,
         {63, 63, 63},
         "wkSetOneColor 1 1.000000 1.000000 1.000000 - 63 63 63\n"},
        {2, 0.0f, 0.0f, 0.0f, 2, {0, 0, 0}, "wkSetOneColor 2 0.000000 0.000000 0.000000 - 0 0 0\n"},
        {3,
         0.99f,
         0.2f,
         0.04f,
         3,
         {62, 12, 2},
         "wkSetOneColor 3 0.990000 0.200000 0.040000 - 62 12 2\n"},
        {4,
         oneSixtyThird,
         justBelow,
         0.0f,
         4,
         {1, 0, 0},
         "wkSetOneColor 4 0.015873 0.015873 0.000000 - 1 0 0\n"},
        // Out of range: the low 8 bits of the truncated product.
        {6,
         -0.5f,
         0.0f,
         0.0f,
         6,
         {225 & 63, 0, 0},
         "wkSetOneColor 6 -0.500000 0.000000 0.000000 - 225 0 0\n"},
        {300,
         0.5f,
         0.5f,
         0.5f,
         44,
         {31, 31, 31},
         "wkSetOneColor 300 0.500000 0.500000 0.500000 - 31 31 31\n"},
        // Beyond the 32-bit range (3150000252 = 124 mod 256), and NaN.
        {7,
         50000004.0f,
         nan,
         0.0f,
         7,
         {124 & 63, 0, 0},
         "wkSetOneColor 7 50000004.000000 nan 0.000000 - 124 0 0\n"},
    };
    for (const OneColorCase& c : cases) {
        output.clear();
        // No case expects (9, 9, 9), so a call that fails to write the entry cannot pass on what
        // was there before.
        wkSetPaletteEntry(c.entry, 9, 9, 9);
        wkSetOneColor(c.index, c.r, c.g, c.b);
        EXPECT_EQ(output, c.line);
        Entry written = dacEntry(c.entry);
        // The DAC holds 6 bits a component; compare what it keeps of the byte sent.
        for (int& level : written) {
            // For 225 this gives 33, the same whether the table returns the whole byte or its low
            // 6 bits.
            level &= 63;
        }
        EXPECT_EQ(written, c.levels) << c.line;
    }
}

TEST_F(PaletteTest, SetOneColorPrintsItsLineBeforeWritingTheEntry) {
    wkSetPaletteEntry(9, 1, 2, 3);
    Entry atPrint{};
    // The sink runs while the service is printing, so it catches the entry as it is at that
    // moment. Had nothing been printed, atPrint would stay (0, 0, 0) and the test would fail.
    pc::setOutputSink([&atPrint](std::string_view) { atPrint = dacEntry(9); });
    wkSetOneColor(9, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(atPrint, (Entry{1, 2, 3}));
    EXPECT_EQ(dacEntry(9), (Entry{63, 63, 63}));
}

TEST_F(PaletteTest, GreyRampGivesEachEntryAQuarterOfItsIndex) {
    // Without the background, an entry the ramp skipped could pass by already holding the right
    // grey.
    fillDac();
    wkSetGreyRamp();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(dacEntry(i), (Entry{i / 4, i / 4, i / 4})) << "entry " << i;
    }
    EXPECT_EQ(dacEntry(4), (Entry{1, 1, 1}));
    EXPECT_EQ(dacEntry(255), (Entry{63, 63, 63}));
    EXPECT_EQ(output, "");
}

// The levels are samples, as pairs of entry and grey level; a and b are the exponents passed to
// the service.
struct BlocksCase {
    std::uint32_t a, b;
    int entriesWritten; // entries 0 .. entriesWritten - 1 change, the rest keep (1, 2, 3)
    std::vector<std::pair<int, int>> levels;
};

// The samples fit blocks of 2^a entries, 2^b blocks in number, with level (place * 2^b + block *
// 2^a) / 4 held to 63. For (2, 3), entry 31 is place 3 of block 7: (24 + 28) / 4 = 13. For (4, 4),
// entry 255 would reach 120 and is held to 63.
TEST_F(PaletteTest, GreyBlocksWriteTheirBlocksAndLimitLargeExponents) {
    const BlocksCase cases[] = {
        {4, 4, 256, {{0, 0}, {15, 60}, {16, 4}, {17, 8}, {255, 63}}},
        {0, 0, 1, {{0, 0}}},
        {2, 3, 32, {{0, 0}, {3, 6}, {4, 1}, {31, 13}}},
        // a + b above 8: the index wraps and the last block written wins.
        {8, 8, 256, {{0, 63}, {128, 63}, {255, 63}}},
        // Exponents above 8 act as 8.
        {9, 0, 256, {{0, 0}, {7, 1}, {255, 63}}},
        {40, 0, 256, {{0, 0}, {128, 32}, {255, 63}}},
        {0, 33, 256, {{0, 0}, {4, 1}, {255, 63}}},
    };
    for (const BlocksCase& c : cases) {
        fillDac();
        wkSetGreyBlocks(c.a, c.b);
        // Where the whole palette is written this loop has no turns; the cases of 1 and 32 entries
        // are the ones that check the untouched rest.
        for (int i = c.entriesWritten; i < 256; ++i) {
            ASSERT_EQ(dacEntry(i), (Entry{1, 2, 3})) << c.a << "," << c.b << " entry " << i;
        }
        for (auto [index, level] : c.levels) {
            EXPECT_EQ(dacEntry(index), (Entry{level, level, level}))
                << c.a << "," << c.b << " entry " << index;
        }
    }
    EXPECT_EQ(output, "");
}

} // namespace
