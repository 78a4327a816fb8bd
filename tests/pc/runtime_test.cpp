/*
 * Checks the run-time's exit sequence, formatted output and random numbers. pcExit runs the
 * handlers given to pcAtExit, latest first, then shuts the display down and ends the process with
 * the status. Exits are tried in child processes, where handlers leave their trace on stderr in
 * the order they ran.
 */
#include "host/display/display.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Runtime = FreshMachine;

// Leaves its trace before exiting again from inside the exit, which must go on with the remaining
// handlers.
void exitNine() {
    std::fputs("b", stderr);
    pcExit(9);
}

TEST_F(Runtime, ExitRunsEachHandlerOnceLatestFirst) {
    EXPECT_EXIT(
        {
            pcAtExit(sayLetter<'a'>);
            pcAtExit(sayLetter<'b'>);
            pcAtExit(sayLetter<'c'>);
            pcExit(7);
        },
        ::testing::ExitedWithCode(7), "^cba$");
}

// The order is c, then exitNine, which prints b and calls pcExit(9), then a. Neither c nor
// exitNine runs again, and the later status 9 replaces 1.
TEST_F(Runtime, ExitFromInsideAHandlerFinishesTheRestOnce) {
    EXPECT_EXIT(
        {
            pcAtExit(sayLetter<'a'>);
            pcAtExit(exitNine);
            pcAtExit(sayLetter<'c'>);
            pcExit(1);
        },
        ::testing::ExitedWithCode(9), "^cba$");
}

TEST_F(Runtime, ThirtyTwoHandlersFitAndTheThirtyThirdIsRefused) {
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(pcAtExit(sayLetter<'x'>), 0) << i;
    }
    // The refused handler would print an a, which the pattern of 32 x's below would not match.
    EXPECT_NE(pcAtExit(sayLetter<'a'>), 0);
    EXPECT_EQ(pc::exitHandlerCount(), 32);
    EXPECT_EXIT(pcExit(0), ::testing::ExitedWithCode(0), "^x{32}$");
}

struct ShutdownDisplay : host::Display {
    void shutdown() override { std::fputs("[shutdown]", stderr); }
};

TEST_F(Runtime, ExitFlushesOutputAndShutsTheDisplayDownAfterTheHandlers) {
    ScratchDir dir;
    std::string out = dir.file("stdout.txt");
    EXPECT_EXIT(
        {
            if (std::freopen(out.c_str(), "w", stdout) == nullptr) {
                // Ends without running handlers, with a status the test does not expect, so a
                // failed redirection cannot pass.
                std::_Exit(99);
            }
            host::setDisplay(std::make_unique<ShutdownDisplay>());
            pcAtExit(sayLetter<'a'>);
            pcPrintf("held %d", 42); // no newline: only the exit's flush gets it out
            pcExit(3);
        },
        ::testing::ExitedWithCode(3), "^a\\[shutdown\\]$");
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "held 42");
}

TEST_F(Runtime, PrintfGoesThroughTheSink) {
    std::string collected;
    pc::setOutputSink([&](std::string_view text) { collected += text; });
    // The return value is the number of characters: 2 + 1 + 1 + 1 + 8 + 1 = 14.
    EXPECT_EQ(pcPrintf("%d %s %f\n", -5, "x", 0.25), 14);
    std::string wide(2000, 'w');
    // 2000 letters and two brackets must arrive whole, however long the formatted text is.
    EXPECT_EQ(pcPrintf("[%s]", wide.c_str()), 2002);
    EXPECT_EQ(collected, "-5 x 0.250000\n[" + wide + "]");
}

TEST_F(Runtime, RandIsTheRunTimesUnseededSequence) {
    EXPECT_EQ(pcRand(), 16838);
    EXPECT_EQ(pcRand(), 5758);
    std::srand(12345); // the host's generator is separate
    (void)std::rand();
    EXPECT_EQ(pcRand(), 10113);
    for (int i = 0; i < 10000; ++i) {
        int value = pcRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
    pc::resetMachine();
    // A reset restarts the sequence at its first value.
    EXPECT_EQ(pcRand(), 16838);
}

} // namespace
