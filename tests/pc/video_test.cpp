/*
 * Checks the video side of the machine: mode sets, frame memory, the palette written through the
 * DAC ports, and the news of mode changes that reaches the display. Tests write through pcOutPort
 * and read back through pc::dacTable, pcFrameMemory and pc::dacActivity. The port sequence is
 * stateful: an index write selects an entry, then data writes fill red, green and blue in turn.
 * Calls that look at the machine first finish any background work, which is checked with a
 * counting hook.
 */
#include "host/display/display.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "process/background_work.h"
#include "tests/support/fresh_machine.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Video = FreshMachine;

// The table is flat, three components to an entry: entry 10 lies at positions 30 to 32.
std::array<int, 3> entry(int index) {
    const pc::DacTable& dac = pc::dacTable();
    return {dac[index * 3], dac[index * 3 + 1], dac[index * 3 + 2]};
}

// Sets the index each time, so it does not depend on where an earlier write left the sequence.
void writeEntry(int index, int r, int g, int b) {
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, static_cast<std::uint8_t>(index));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(r));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(g));
    pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(b));
}

TEST_F(Video, ModeSetClearsFrameMemoryAndLoadsTheDefaultPalette) {
    pcSetVideoMode(PC_MODE_13H);
    std::uint8_t* screen = pcFrameMemory();
    // Marks the first and last bytes and palette entry 1, so that the second mode set has
    // something to undo. The pointer taken here is read again after that mode set.
    screen[0] = 9;
    screen[PC_FRAME_BYTES - 1] = 200;
    writeEntry(1, 63, 63, 63);

    pcSetVideoMode(PC_MODE_13H);
    EXPECT_EQ(pcVideoMode(), PC_MODE_13H);
    for (std::size_t i = 0; i < PC_FRAME_BYTES; ++i) {
        ASSERT_EQ(screen[i], 0) << "byte " << i;
    }
    struct Expected {
        int index;
        std::array<int, 3> rgb;
    };
    // Samples from the different stretches of the default palette. Entry 1 must be back at 0, 0,
    // 42 after the white written above.
    const Expected expected[] = {
        {0, {0, 0, 0}},      {1, {0, 0, 42}},   {4, {42, 0, 0}},    {6, {42, 21, 0}},
        {7, {42, 42, 42}},   {8, {21, 21, 21}}, {9, {21, 21, 63}},  {14, {63, 63, 21}},
        {15, {63, 63, 63}},  {16, {0, 0, 0}},   {23, {24, 24, 24}}, {31, {63, 63, 63}},
        {32, {0, 0, 63}},    {36, {63, 0, 63}}, {40, {63, 0, 0}},   {44, {63, 63, 0}},
        {48, {0, 63, 0}},    {52, {0, 63, 63}}, {55, {0, 16, 63}},  {56, {31, 31, 63}},
        {80, {45, 45, 63}},  {104, {0, 0, 28}}, {113, {28, 7, 0}},  {176, {0, 0, 16}},
        {247, {11, 12, 16}}, {248, {0, 0, 0}},  {255, {0, 0, 0}},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(entry(e.index), e.rgb) << "entry " << e.index;
    }
}

TEST_F(Video, TextModeLeavesTheScreenAndUnknownModesAreIgnored) {
    pcSetVideoMode(PC_MODE_13H);
    pcFrameMemory()[100] = 5;
    pcSetVideoMode(0x12);
    EXPECT_EQ(pcVideoMode(), PC_MODE_13H);
    pcSetVideoMode(PC_MODE_TEXT);
    EXPECT_EQ(pcVideoMode(), PC_MODE_TEXT);
    // Leaving for text mode does not clear frame memory; only setting the graphics mode does.
    EXPECT_EQ(pcFrameMemory()[100], 5);
}

TEST_F(Video, DacTakesSixBitComponentsAndAdvancesAfterBlue) {
    pcSetVideoMode(PC_MODE_13H);
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, 10);
    // Only the low six bits count: 0xFF gives 63, 0x40 gives 0 and 0x7F gives 63. The last three
    // values go to entry 11 without a new index write.
    const std::uint8_t values[] = {1, 2, 3, 0xFF, 0x40, 0x7F};
    for (std::uint8_t v : values) {
        pcOutPort(PC_PORT_DAC_DATA, v);
    }
    EXPECT_EQ(entry(10), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(entry(11), (std::array<int, 3>{63, 0, 63}));

    // Entry 255 wraps round to entry 0.
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, 255);
    for (std::uint8_t v : {4, 5, 6, 7, 8, 9}) {
        pcOutPort(PC_PORT_DAC_DATA, v);
    }
    EXPECT_EQ(entry(255), (std::array<int, 3>{4, 5, 6}));
    EXPECT_EQ(entry(0), (std::array<int, 3>{7, 8, 9}));
}

TEST_F(Video, IndexWriteRestartsTheComponentSequenceAndOtherPortsAreIgnored) {
    pcSetVideoMode(PC_MODE_13H);
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, 20);
    pcOutPort(PC_PORT_DAC_DATA, 11); // red of 20, then a new index before green
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, 30);
    pcOutPort(0x3C7, 40); // the read index port: not part of the write protocol
    pcOutPort(0x3C6, 0);
    pcOutPort(PC_PORT_DAC_DATA, 1);
    pcOutPort(PC_PORT_DAC_DATA, 2);
    pcOutPort(PC_PORT_DAC_DATA, 3);
    // A component takes effect as soon as it is written, so the red of the unfinished entry stays.
    EXPECT_EQ(entry(20)[0], 11);
    EXPECT_EQ(entry(20)[1], 14); // the default grey, untouched
    EXPECT_EQ(entry(30), (std::array<int, 3>{1, 2, 3}));
    // Still the default. Had the 40 sent to 0x3C7 been taken as an index, the three values would
    // have landed here.
    EXPECT_EQ(entry(40), (std::array<int, 3>{63, 0, 0}));
}

// Writes into a vector owned by the test, because the display itself is handed over to the host.
struct RecordingDisplay : host::Display {
    std::vector<int>* modes;
    explicit RecordingDisplay(std::vector<int>* m) : modes(m) {}
    void videoModeChanged(int mode) override { modes->push_back(mode); }
};

TEST_F(Video, DisplayIsToldOfEveryModeSet) {
    std::vector<int> modes;
    host::setDisplay(std::make_unique<RecordingDisplay>(&modes));
    pcSetVideoMode(PC_MODE_13H);
    // Setting the mode already in force is reported too.
    pcSetVideoMode(PC_MODE_13H);
    pcSetVideoMode(PC_MODE_TEXT);
    EXPECT_EQ(modes, (std::vector<int>{PC_MODE_13H, PC_MODE_13H, PC_MODE_TEXT}));
}

// Counts runs of the background work. It stands outside the test so that the hook can reach it
// without a capture.
int settles = 0;

// Each way the program or the host can look at what the driver's background work produces
// finishes that work first.
TEST_F(Video, EveryObserverFinishesTheBackgroundWorkFirst) {
    const std::vector<std::pair<std::string, std::function<void()>>> observers = {
        {"pcFrameMemory", [] { pcFrameMemory(); }},
        {"dacTable", [] { pc::dacTable(); }},
        {"pcOutPort", [] { pcOutPort(PC_PORT_DAC_WRITE_INDEX, 0); }},
        {"pcSetVideoMode", [] { pcSetVideoMode(PC_MODE_13H); }},
        {"pcVideoMode", [] { pcVideoMode(); }},
        {"pcKeyWaiting", [] { pcKeyWaiting(); }},
        {"pcReadKey",
         [] {
             // Gives pcReadKey a byte to take; with none it would wait for a key.
             pc::typeKey('a');
             pcReadKey();
         }},
        {"pcPrintf", [] { pcPrintf("%s", ""); }},
        {"pcRand", [] { pcRand(); }},
        {"pcCheckBreak", [] { pcCheckBreak(); }},
    };
    process::setBackgroundWork([] { ++settles; });
    for (const auto& [name, observe] : observers) {
        // Starts from 0 for each observer, so one that does not finish the work cannot pass on an
        // earlier one's count. More than one run is accepted.
        settles = 0;
        observe();
        EXPECT_GE(settles, 1) << name;
    }
    process::setBackgroundWork(nullptr);
    settles = 0;
    // With the hook removed, the same call must no longer run it.
    pcFrameMemory();
    EXPECT_EQ(settles, 0);
}

} // namespace

namespace {

// The entries programmed since the mode set: an entry counts once its blue is written, again
// each time; a mode set starts afresh, one the BIOS ignores does not.
TEST_F(Video, EntriesProgrammedSinceTheModeSetAreCounted) {
    pcSetVideoMode(PC_MODE_13H);
    EXPECT_EQ(pc::dacActivity().entryWrites, 0u);
    writeEntry(5, 1, 2, 3);
    writeEntry(5, 4, 5, 6);
    pcOutPort(PC_PORT_DAC_WRITE_INDEX, 255);
    for (int value : {1, 2, 3, 4, 5, 6, 7}) { // 255, then 0, then red of 1 only
        pcOutPort(PC_PORT_DAC_DATA, static_cast<std::uint8_t>(value));
    }
    // Entry 5 counts twice, 255 and 0 once each; the lone red of entry 1 does not count. The set
    // below holds three entries, since it records which were written and not how often.
    EXPECT_EQ(pc::dacActivity().entryWrites, 4u);
    std::bitset<256> expected;
    expected.set(5).set(255).set(0);
    EXPECT_EQ(pc::dacActivity().programmed, expected);
    pcSetVideoMode(0x12); // not offered: nothing changes
    EXPECT_EQ(pc::dacActivity().entryWrites, 4u);
    pcSetVideoMode(PC_MODE_13H);
    EXPECT_EQ(pc::dacActivity().entryWrites, 0u);
    EXPECT_TRUE(pc::dacActivity().programmed.none());
}

} // namespace
