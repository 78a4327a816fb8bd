// The command line: options, values, messages and the display mode they ask for.
#include "host/display/display.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/emulator.h"
#include "toolkit/wk.h"
#include "wave/wave.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each test starts from a reset machine and reset wave settings, with the program's text output
// collected in a string so messages can be compared exactly.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::resetMachine();
        pc::setOutputSink([this](std::string_view text) { output += text; });
        resetWave();
    }
    // The sink set in SetUp captures this fixture, so it is replaced before the fixture is
    // destroyed; otherwise later output would append to a dead string.
    void TearDown() override { pc::setOutputSink({}); }

    // Runs the parser on args as if typed after the program name and returns its result, 1 for
    // accepted and 0 for rejected in these tests. It resets the wave state but not output, so a
    // test that calls it in a loop must clear output itself.
    std::int16_t read(std::vector<std::string> args) {
        storage = std::move(args);
        storage.insert(storage.begin(), "ripplex");
        argv.clear();
        for (std::string& arg : storage) {
            // These pointers refer into storage, so the program name has to be inserted first: a
            // later insert could move the strings and leave argv dangling.
            argv.push_back(arg.data());
        }
        // Ends argv with a null pointer as the C convention requires; the count passed below comes
        // from storage and leaves it out.
        argv.push_back(nullptr);
        resetWave(); // as the program reads its command line: over the power-on values
        return readCommandLine(static_cast<int>(storage.size()), argv.data());
    }

    std::vector<std::string> storage;
    std::vector<char*> argv;
    std::string output;
};

struct Accepted {
    std::vector<std::string> args;
    std::int16_t useRgb, useDoubleBuffer, useDirect;
    std::int32_t cellsX, cellsY, frames;
    float waveHeight;
    std::int32_t checkerSize;
    // The expected values are sums: 32 in every row, plus 1 for colour index, 2 for double
    // buffering and 4 for indirect. With -ci -db -ir that gives 32 + 1 + 2 + 4 = 39.
    std::uint16_t displayMode;
};

TEST_F(CommandLineTest, AcceptedCommandLinesSetTheSettingsAndTheDisplayMode) {
    // Later options override earlier ones, numbers end at the first character that does not fit
    // ("12x" gives 12), text without digits gives 0, and frame counts out of range stop at INT_MAX
    // or INT_MIN.
    const Accepted cases[] = {
        {{}, 1, 0, 1, 10, 10, 10, 0.2f, 2, 32},
        {{"-ci", "-db", "-ir"}, 0, 1, 0, 10, 10, 10, 0.2f, 2, 39},
        {{"-ci", "-db", "-ir", "-rgb", "-sb", "-dr"}, 1, 0, 1, 10, 10, 10, 0.2f, 2, 32},
        {{"-ci"}, 0, 0, 1, 10, 10, 10, 0.2f, 2, 33},
        {{"-db"}, 1, 1, 1, 10, 10, 10, 0.2f, 2, 34},
        {{"-ir"}, 1, 0, 0, 10, 10, 10, 0.2f, 2, 36},
        {{"-grid", "12x", "8"}, 1, 0, 1, 12, 8, 10, 0.2f, 2, 32},
        {{"-grid", "3", "4", "-grid", "5", "6"}, 1, 0, 1, 5, 6, 10, 0.2f, 2, 32},
        // A blank before the sign gets a negative number past the dash rule.
        {{"-grid", " -5", "+7"}, 1, 0, 1, -5, 7, 10, 0.2f, 2, 32},
        {{"-frames", "many"}, 1, 0, 1, 10, 10, 0, 0.2f, 2, 32},
        {{"-frames", "99999999999"}, 1, 0, 1, 10, 10, INT_MAX, 0.2f, 2, 32},
        {{"-frames", " -99999999999"}, 1, 0, 1, 10, 10, INT_MIN, 0.2f, 2, 32},
        {{"-size", "0"}, 1, 0, 1, 10, 10, 10, 0.2f, 0, 32},
        {{"-size", "3", "-size", "5"}, 1, 0, 1, 10, 10, 10, 0.2f, 5, 32},
        {{"-wave", "0.35"}, 1, 0, 1, 10, 10, 10, 0.35f, 2, 32},
        {{"-wave", "1e-3x"}, 1, 0, 1, 10, 10, 10, 0.001f, 2, 32},
        {{"-wave", "abc"}, 1, 0, 1, 10, 10, 10, 0.0f, 2, 32},
        {{"-wave", " -0.5"}, 1, 0, 1, 10, 10, 10, -0.5f, 2, 32},
        {{"-wave", "3e38"}, 1, 0, 1, 10, 10, 10, 3e38f, 2, 32},
        {{"-grid", "1", "2", "-frames", "3", "-size", "4", "-wave", "0.5", "-ci"},
         0,
         0,
         1,
         1,
         2,
         3,
         0.5f,
         4,
         33},
    };
    for (const Accepted& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) {
            line += " [" + arg + "]";
        }
        output.clear();
        // An unexpected rejection ends the test here, since the settings compared below would then
        // be only partly read.
        ASSERT_EQ(read(c.args), 1) << line;
        EXPECT_EQ(output, "") << line;
        EXPECT_EQ(waveSettings.useRgb, c.useRgb) << line;
        EXPECT_EQ(waveSettings.useDoubleBuffer, c.useDoubleBuffer) << line;
        EXPECT_EQ(waveSettings.useDirect, c.useDirect) << line;
        EXPECT_EQ(waveMesh.requestedCellsX, c.cellsX) << line;
        EXPECT_EQ(waveMesh.requestedCellsY, c.cellsY) << line;
        EXPECT_EQ(waveMesh.requestedFrames, c.frames) << line;
        EXPECT_EQ(waveMesh.waveHeight, c.waveHeight) << line;
        EXPECT_EQ(waveMesh.checkerSize, c.checkerSize) << line;
        EXPECT_EQ(computeDisplayMode(), c.displayMode) << line;
    }
}

struct Rejected {
    std::vector<std::string> args;
    const char* message;
};

TEST_F(CommandLineTest, RejectedCommandLinesPrintOneMessageAndStop) {
    // A value that is missing or starts with a dash is refused, so "-grid 5 -db" fails on its
    // second number. The "%s%n%d" row requires the argument to be printed as plain text, never
    // used as a format.
    const Rejected cases[] = {
        {{"-grid"}, "-grid (No numbers).\n"},
        {{"-grid", "5"}, "-grid (No numbers).\n"},
        {{"-grid", "5", "-db"}, "-grid (No numbers).\n"},
        {{"-grid", "-5", "5"}, "-grid (No numbers).\n"},
        {{"-size"}, "-checker (No number).\n"},
        {{"-size", "-3"}, "-checker (No number).\n"},
        {{"-wave"}, "-wave (No number).\n"},
        {{"-wave", "-0.5"}, "-wave (No number).\n"},
        {{"-frames"}, "-frames (No number).\n"},
        {{"-frames", "-1", "-db"}, "-frames (No number).\n"},
        {{"-RGB"}, "-RGB (Bad option).\n"},
        {{"-grids", "1", "2"}, "-grids (Bad option).\n"},
        {{"ci"}, "ci (Bad option).\n"},
        {{""}, " (Bad option).\n"},
        {{"%s%n%d"}, "%s%n%d (Bad option).\n"},
        {{"-db", "-ci", "bogus", "-nonsense"}, "bogus (Bad option).\n"},
        // A height beyond the float range would turn the whole mesh into NaN.
        {{"-wave", "1e39"}, "-wave (No number).\n"},
        {{"-wave", "1e999"}, "-wave (No number).\n"},
    };
    for (const Rejected& c : cases) {
        output.clear();
        EXPECT_EQ(read(c.args), 0) << c.message;
        EXPECT_EQ(output, c.message);
    }
}

// Options before the bad one stay applied (-ci clears useRgb). The incomplete -grid leaves its 5
// unstored, so the width stays 10, and -db and -size after it have no effect.
TEST_F(CommandLineTest, ReadingStopsAtTheRejectedArgument) {
    EXPECT_EQ(read({"-ci", "-grid", "5", "-db", "-size", "4"}), 0);
    EXPECT_EQ(waveSettings.useRgb, 0);
    EXPECT_EQ(waveSettings.useDoubleBuffer, 0);
    EXPECT_EQ(waveMesh.requestedCellsX, 10);
    EXPECT_EQ(waveMesh.checkerSize, 2);
}

// Lists every video mode set, once the program has ended.
class ModeRecorder : public host::Display {
  public:
    void videoModeChanged(int mode) override {
        // The leading space means that an empty list prints as "modes set:" with nothing after it,
        // which is what the death test matches.
        modes += ' ';
        modes += std::to_string(mode);
    }
    void shutdown() override { std::fprintf(stderr, "modes set:%s\n", modes.c_str()); }

  private:
    std::string modes;
};

// The program with a good and a bad option, its output on standard error for the matcher.
void runProgramWithABadOption() {
    // The death test matches the child's standard error, so the fixture's string sink would hide
    // the message from it.
    pc::setOutputSink(
        [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); });
    host::setDisplay(std::make_unique<ModeRecorder>());
    char name[] = "ripplex";
    char good[] = "-ci";
    char bad[] = "-x";
    char* args[] = {name, good, bad, nullptr};
    programMain(3, args);
    // Reached only if programMain returns; 7 differs from the expected status 1, so a return fails
    // the test.
    std::exit(7);
}

TEST_F(CommandLineTest, ABadOptionEndsTheProgramWithStatus1BeforeTheDisplayOpens) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    // The threadsafe style re-executes the test program, which the kernel cannot start without
    // a binfmt_misc entry for qemu-user: forked only.
    GTEST_FLAG_SET(death_test_style, "fast");
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    // The pattern also fixes the order: the message for -x, then the empty mode list from the
    // display's shutdown, then the help hint as the last line.
    EXPECT_EXIT(runProgramWithABadOption(), ::testing::ExitedWithCode(1),
                "^-x \\(Bad option\\)\\.\nmodes set:\nripplex: ripplex --help [^\n]*\n$");
}

} // namespace
