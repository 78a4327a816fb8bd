// The real program with bad command lines: the exact message on standard output, status 1.
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct BadCommandLine {
    std::vector<std::string> args;
    std::string message;
    bool displayOpened;   // the failure comes after the display was opened
    std::string err = ""; // the host's hint on standard error, if any
};

const std::string HELP_HINT = "ripplex: ripplex --help lists the options, keys and settings\n";

TEST(CommandLineE2E, BadCommandLinesPrintTheirMessageAndEndWithStatus1) {
    const BadCommandLine cases[] = {
        {{"-x"}, "-x (Bad option).\n", false, HELP_HINT},
        {{"-ci", "-db", "-Grid", "2", "2"}, "-Grid (Bad option).\n", false, HELP_HINT},
        {{"-grid", "4"}, "-grid (No numbers).\n", false, HELP_HINT},
        {{"-grid", "4", "-db"}, "-grid (No numbers).\n", false, HELP_HINT},
        {{"-size", "-2"}, "-checker (No number).\n", false, HELP_HINT},
        {{"-wave"}, "-wave (No number).\n", false, HELP_HINT},
        {{"-frames", "-3"}, "-frames (No number).\n", false, HELP_HINT},
        {{"%n%s"}, "%n%s (Bad option).\n", false, HELP_HINT},
        // Accepted by the command line; the mesh then cannot be allocated.
        {{"-frames", "0"}, "Out of memory 0.\n", true},
        {{"-grid", "0", "10"}, "Out of memory 2640.\n", true},
        {{"-grid", "100000", "100000"},
         "Out of memory 2400048000240.\n",
         true,
         "ripplex: the emulated machine had 1024 MiB; the program asked for 4577683 MiB in all, "
         "more than the largest RIPPLEX_MEMORY (1048576)\n"},
    };
    for (const BadCommandLine& c : cases) {
        ripplex::RunResult run = ripplex::runRipplex(c.args, "");
        ASSERT_TRUE(run.finished) << c.message;
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.out, c.message);
        EXPECT_EQ(run.err, c.err) << c.message;
        // The screen is captured at exit only if the program ended in mode 13h.
        EXPECT_EQ(std::filesystem::exists(run.capture), c.displayOpened) << c.message;
    }
}

} // namespace
