// The real program at the edges of its command line and its memory: values after a blank, sizes
// beyond 32 bits, saturating numbers, a very long and a great many arguments, a small machine;
// and odd values that it accepts and runs with.
#include "tests/support/ripplex_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Limit {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string out;      // the whole of standard output
    std::string err = ""; // the whole of standard error: the host's hint, if any
};

const std::string HELP_HINT = "ripplex: ripplex --help lists the options, keys and settings\n";

// The line after an "Out of memory": the mesh's vertices and facets (24 bytes each, for every
// frame) and what the program holds already, in MiB rounded up.
std::string memoryHint(int hadMiB, long long askedMiB) {
    return "ripplex: the emulated machine had " + std::to_string(hadMiB) +
           " MiB; the program asked for " + std::to_string(askedMiB) + " MiB in all" +
           (askedMiB <= 1048576
                ? ": RIPPLEX_MEMORY=" + std::to_string(askedMiB) + " gives it that\n"
                : ", more than the largest RIPPLEX_MEMORY (1048576)\n");
}

TEST(LimitsE2E, ExtremeArgumentsGetTheirMessageAndStatus1) {
    std::vector<std::string> many(5000, "-ci");
    many.push_back("-bogus");
    const std::string longArgument(100000, 'x');
    const Limit cases[] = {
        // A blank before the sign gets past the dash rule: a negative size, reported as such.
        {{"-frames", " -3"}, {}, "Out of memory -8712.\n"},
        {{"-grid", " -5", "10"}, {}, "Out of memory -10560.\n"},
        // (X + 1)(Y + 1) beyond 32 bits; frames saturating at 2^31 - 1.
        // (The counts do not fit either, so this one stays out of memory with any memory.)
        {{"-grid", "46341", "46341"},
         {},
         "Out of memory 515419431360.\n",
         memoryHint(1024, 983064)},
        {{"-frames", "99999999999"},
         {},
         "Out of memory 6236292510888.\n",
         memoryHint(1024, 10862593)},
        // A height with no finite 32-bit float.
        {{"-wave", "1e39"}, {}, "-wave (No number).\n", HELP_HINT},
        {{longArgument}, {}, longArgument + " (Bad option).\n", HELP_HINT},
        {many, {}, "-bogus (Bad option).\n", HELP_HINT},
        {{""}, {}, " (Bad option).\n", HELP_HINT},
        // A mesh that fits the default machine but not one of 1 MiB.
        {{"-grid", "1000", "1000"},
         {"RIPPLEX_MEMORY=1"},
         "Out of memory 240480240.\n",
         memoryHint(1, 459)},
    };
    for (const Limit& c : cases) {
        const std::string label = c.out.substr(0, 40);
        ripplex::RunResult run = ripplex::runRipplex(c.args, "esc", c.env);
        ASSERT_TRUE(run.finished) << label;
        EXPECT_EQ(run.status, 1) << label;
        EXPECT_EQ(run.out, c.out) << label;
        EXPECT_EQ(run.err, c.err) << label;
    }
}

TEST(LimitsE2E, OddValuesThatAreAcceptedRunAndQuit) {
    const std::vector<std::vector<std::string>> cases = {
        {"-size", "x"},   // checker size 0: one colour class
        {"-size", " -1"}, // a negative checker size
        {"-wave", "nan"}, // no digits: height 0
        {"-grid", "1", "1", "-frames", "1"},
    };
    for (const auto& args : cases) {
        ripplex::RunResult run = ripplex::runRipplex(args, "space n n c d l s a +5 esc");
        ASSERT_TRUE(run.finished) << args[1];
        EXPECT_EQ(run.status, 1) << args[1];
        EXPECT_EQ(run.out, "") << args[1];
        EXPECT_EQ(run.err, "") << args[1];
    }
}

} // namespace
