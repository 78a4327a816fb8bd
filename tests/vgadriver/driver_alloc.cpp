// The colour allocator: reduction to DAC levels, palette entries handed out in order, the
// neighbour search and the run-time's random numbers once the palette is full.
#include "tests/vgadriver/driver_fixture.h"

#include "vgadriver/private/vga_alloc.h"
#include "vgadriver/private/vga_operations.h"
#include "vgadriver/vga.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Read during static initialisation, after the driver's constant-initialised globals are set
// and before any test touches them.
const std::uint16_t powerOnPaletteIndex = vgaNextPaletteIndex;
const std::array<std::uint8_t, 3> powerOnLastColor = {vgaLastColor[0], vgaLastColor[1],
                                                      vgaLastColor[2]};
const std::uint16_t powerOnColorDepth = vgaColorDepth;

using AllocTest = DriverTest;

TEST(AllocPowerOn, AllocatorStartsAtEntryOneWithUnmatchableLastColour) {
    EXPECT_EQ(powerOnPaletteIndex, 1);
    EXPECT_EQ(powerOnLastColor, (std::array<std::uint8_t, 3>{1, 255, 99}));
    EXPECT_EQ(powerOnColorDepth, 32768);
}

TEST_F(AllocTest, FirstCallNeverTakesTheShortcut) {
    // Black on the first call must reach the black rule, not keep the fresh drawIndex of 1.
    vgaAllocColor(0, 0, 0);
    EXPECT_EQ(context.drawIndex, 0u);
}

TEST_F(AllocTest, BlackTakesNoEntryAndNoCacheCell) {
    const pc::DacTable before = pc::dacTable();
    for (int component : {0, 3}) {
        SCOPED_TRACE(component);
        std::memcpy(vgaLastColor, powerOnLastColor.data(), 3);
        context.drawIndex = 77;
        vgaAllocColor(component, component, component);
        EXPECT_EQ(context.drawIndex, 0u);
    }
    EXPECT_EQ(vgaNextPaletteIndex, 1);
    EXPECT_TRUE(std::all_of(std::begin(ColorCache), std::end(ColorCache),
                            [](std::uint8_t cell) { return cell == 0; }));
    EXPECT_EQ(pc::dacTable(), before);

    vgaAllocColor(4, 0, 0);
    EXPECT_EQ(context.drawIndex, 1u);
    EXPECT_EQ(dacEntry(1), (std::array<int, 3>{1, 0, 0}));
}

TEST_F(AllocTest, ColoursWithinOneStepShareAnEntry) {
    vgaAllocColor(200, 100, 50);
    EXPECT_EQ(context.drawIndex, 1u);
    vgaAllocColor(8, 8, 8);
    EXPECT_EQ(context.drawIndex, 2u);
    vgaAllocColor(203, 103, 51); // found in the cache, not through the shortcut
    EXPECT_EQ(context.drawIndex, 1u);
    EXPECT_EQ(vgaNextPaletteIndex, 3);
    EXPECT_EQ(cacheCell(50, 25, 12), 1);
    EXPECT_EQ(dacEntry(1), (std::array<int, 3>{50, 25, 12}));
    EXPECT_EQ(context.drawRed, 203);
    EXPECT_EQ(context.drawGreen, 103);
    EXPECT_EQ(context.drawBlue, 51);
}

TEST_F(AllocTest, HandsOutEntriesOneTo255ThenStopsCounting) {
    const std::array<int, 3> blackEntry = dacEntry(0);
    for (int entry = 1; entry <= 255; ++entry) {
        const int red = entry & 63;
        const int green = entry >> 6;
        vgaAllocColor(red * 4, green * 4, 20);
        ASSERT_EQ(context.drawIndex, static_cast<std::uint32_t>(entry));
        ASSERT_EQ(dacEntry(entry), (std::array<int, 3>{red, green, 5}));
    }
    EXPECT_EQ(vgaNextPaletteIndex, 256);
    EXPECT_EQ(dacEntry(0), blackEntry);

    // Full: a new colour next to an assigned one reuses it and programs nothing.
    const pc::DacTable before = pc::dacTable();
    vgaAllocColor(0, 0, 20); // (0, 0, 5), the one free cell; (1, 0, 5) holds entry 1
    EXPECT_EQ(context.drawIndex, 1u);
    EXPECT_EQ(vgaNextPaletteIndex, 256);
    EXPECT_EQ(pc::dacTable(), before);
}

struct NeighbourCase {
    const char* name;
    std::vector<std::pair<int, std::uint8_t>> assigned; // red level, index
    std::uint32_t expected;
};

TEST_F(AllocTest, FullPaletteTakesTheNearestRedNeighbourDarkerFirst) {
    const std::vector<NeighbourCase> cases = {
        {"equal distance, darker wins", {{8, 17}, {12, 23}}, 17},
        {"only brighter", {{12, 23}}, 23},
        {"nearer brighter beats farther darker", {{7, 5}, {11, 23}}, 23},
        {"far end of the axis", {{63, 44}}, 44},
        {"red level 1 is still a neighbour", {{1, 31}}, 31},
    };
    for (const NeighbourCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(ColorCache, 0, sizeof ColorCache);
        vgaNextPaletteIndex = 256;
        for (const auto& [red, index] : c.assigned) {
            cacheCell(red, 30, 40) = index;
        }
        vgaAllocColor(10 * 4, 30 * 4, 40 * 4);
        EXPECT_EQ(context.drawIndex, c.expected);
        EXPECT_EQ(cacheCell(10, 30, 40), c.expected); // a lasting assignment
        vgaAllocColor(0, 0, 0);                       // break the shortcut
    }
}

TEST_F(AllocTest, RandomFallbackFollowsTheRunTimeSequence) {
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back(pcRand() % 255);
    }
    pc::resetMachine();
    vgaNextPaletteIndex = 256;
    cacheCell(0, 7, 7) = 9; // red level 0 is never a neighbour
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        vgaAllocColor(3 * 4, 7 * 4, (7 + i) * 4);
        EXPECT_EQ(context.drawIndex, static_cast<std::uint32_t>(expected[i]));
        EXPECT_EQ(cacheCell(3, 7, 7 + i), expected[i]);
    }
    // Assigned once, the colour keeps its index without drawing another number.
    vgaAllocColor(3 * 4, 7 * 4, 7 * 4);
    EXPECT_EQ(context.drawIndex, static_cast<std::uint32_t>(expected[0]));
}

TEST_F(AllocTest, RandomZeroLeavesTheColourUnassigned) {
    // Find where the sequence first gives a multiple of 255.
    int draws = 0;
    while (pcRand() % 255 != 0) {
        ++draws;
        ASSERT_LT(draws, 100000);
    }
    const int after = pcRand() % 255;
    pc::resetMachine();
    for (int i = 0; i < draws; ++i) {
        pcRand();
    }
    vgaNextPaletteIndex = 256;
    vgaAllocColor(20 * 4, 1 * 4, 2 * 4);
    EXPECT_EQ(context.drawIndex, 0u);
    EXPECT_EQ(cacheCell(20, 1, 2), 0);
    vgaAllocColor(0, 0, 0);
    vgaAllocColor(20 * 4, 1 * 4, 2 * 4); // searched again: the next number
    EXPECT_EQ(context.drawIndex, static_cast<std::uint32_t>(after));
    EXPECT_EQ(cacheCell(20, 1, 2), after);
}

TEST_F(AllocTest, ShortcutKeepsDrawIndexSetInBetween) {
    vgaAllocColor(200, 100, 50);
    ASSERT_EQ(context.drawIndex, 1u);
    vgaSetDrawIndex(nullptr, 42);
    vgaAllocColor(201, 101, 49); // same levels 50, 25, 12
    EXPECT_EQ(context.drawIndex, 42u);
    EXPECT_EQ(context.drawRed, 201);
    EXPECT_EQ(context.drawGreen, 101);
    EXPECT_EQ(context.drawBlue, 49);
}

TEST_F(AllocTest, SetDrawColorProgramsTheColour) {
    vgaSetDrawColor(nullptr, 255, 255, 255, 0);
    EXPECT_EQ(context.drawIndex, 1u);
    EXPECT_EQ(dacEntry(1), (std::array<int, 3>{63, 63, 63}));
    vgaSetDrawColor(nullptr, 0, 128, 4, 255);
    EXPECT_EQ(context.drawIndex, 2u);
    EXPECT_EQ(context.drawGreen, 128);
    EXPECT_EQ(dacEntry(2), (std::array<int, 3>{0, 32, 1}));
}

TEST_F(AllocTest, OutOfRangeComponentsCountByTheirLowByte) {
    vgaAllocColor(252, 0, 0);
    vgaAllocColor(0, 0, 0);
    vgaAllocColor(-1, 256, 1024 + 3); // low bytes 255, 0, 3: levels 63, 0, 0
    EXPECT_EQ(context.drawIndex, 1u);
    EXPECT_EQ(context.drawRed, -1);
    EXPECT_EQ(vgaNextPaletteIndex, 2);
}

} // namespace
