/*
 * Checks how host::ScreenChanges compares the live screen with the one it last took. The fixture
 * puts the machine in mode 13h, the tests alter frame memory or the DAC, and then they ask
 * changed() and pictureChanged(). The two answers part where a palette entry is written with the
 * colour it already had.
 */
#include "host/display/screen_changes.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/fresh_machine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ScreenChangesTest : public FreshMachine {
  protected:
    void SetUp() override {
        FreshMachine::SetUp();
        pcSetVideoMode(PC_MODE_13H);
    }
    // The index goes out first, then the levels in the order red, green, blue. The DAC takes its
    // data in threes, so a write left out here would shift the levels of the entry after it.
    static void programEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        pcOutPort(PC_PORT_DAC_WRITE_INDEX, static_cast<std::uint8_t>(index));
        pcOutPort(PC_PORT_DAC_DATA, r);
        pcOutPort(PC_PORT_DAC_DATA, g);
        pcOutPort(PC_PORT_DAC_DATA, b);
    }
};

TEST_F(ScreenChangesTest, NothingTakenIsAChange) {
    host::ScreenChanges changes;
    EXPECT_TRUE(changes.changed());
    EXPECT_TRUE(changes.pictureChanged());
    changes.take();
    EXPECT_FALSE(changes.changed());
    EXPECT_FALSE(changes.pictureChanged());
    // Forgetting puts the object back where a new one starts: with nothing to compare with, the
    // screen counts as changed though no pixel moved.
    changes.forget();
    EXPECT_TRUE(changes.changed());
}

// What each kind of change to the screen counts as, from a screen just taken.
TEST_F(ScreenChangesTest, EachKindOfChange) {
    // A copy from before the cases run. Entry 9 has its levels at 27 to 29 (3 * 9 onwards), and no
    // earlier case touches them, so the last case writes back just what is there.
    const pc::DacTable start = pc::dacTable();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changed;
        bool pictureChanged;
    };
    const Case cases[] = {
        {"nothing", [] {}, false, false},
        {"the last pixel", [] { pcFrameMemory()[PC_FRAME_BYTES - 1] ^= 1; }, true, true},
        {"the first pixel", [] { pcFrameMemory()[0] ^= 0x80; }, true, true},
        {"an entry's colour", [] { programEntry(7, 1, 2, 3); }, true, true},
        // Programmed again with the colour it had: the activity changed, no picture did.
        {"an entry programmed as it was",
         [&start] { programEntry(9, start[27], start[28], start[29]); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The machine is not reset between cases, so each starts with a new object that takes the
        // screen as the case before left it.
        host::ScreenChanges changes;
        changes.take();
        c.change();
        EXPECT_EQ(changes.changed(), c.changed);
        EXPECT_EQ(changes.pictureChanged(), c.pictureChanged);
        // Taking again makes the altered screen the one to compare with, so the copies of frame,
        // palette and activity must all have caught up with the machine.
        changes.take();
        EXPECT_FALSE(changes.changed());
        EXPECT_EQ(changes.frame()[0], pcFrameMemory()[0]);
        EXPECT_EQ(changes.dac(), pc::dacTable());
        EXPECT_EQ(changes.activity().entryWrites, pc::dacActivity().entryWrites);
    }
}

// A change undone before the next look is no change: the comparison is with what was taken.
TEST_F(ScreenChangesTest, AChangeUndoneIsNone) {
    host::ScreenChanges changes;
    changes.take();
    pcFrameMemory()[1000] ^= 0xFF;
    pcFrameMemory()[1000] ^= 0xFF;
    EXPECT_FALSE(changes.changed());
}

} // namespace
