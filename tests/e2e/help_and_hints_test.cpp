// The host's own answers on the real program: --help and --version, the settings file, and the
// lines after the program's own end that say what to do next.
#include "host/settings.h"
#include "tests/support/png_read.h"
#include "tests/support/progress_text.h"
#include "tests/support/ripplex_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using ripplex::runRipplex;

TEST(Help, HelpAndVersionAnswerAloneWithStatusZero) {
    for (const char* request : {"--help", "-h"}) {
        const auto run = runRipplex({request}, "esc", {"XDG_CONFIG_HOME=/conf"});
        EXPECT_EQ(run.status, 0) << request;
        EXPECT_EQ(run.err, "") << request;
        EXPECT_EQ(run.out.rfind("Usage: ripplex ", 0), 0u) << run.out;
        // Within 80 columns: every line, and each setting of the table as its option and
        // variable, then its help and default (the lines joined again as one text).
        std::string joined;
        std::stringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << line;
            const std::size_t text = line.find_first_not_of(' ');
            joined += (line.rfind("      ", 0) == 0 ? " " : "\n") +
                      (line.rfind("      ", 0) == 0 ? line.substr(text) : line);
        }
        for (const host::SettingEntry& entry : host::settingsTable()) {
            std::string option = "--" + std::string(entry.name);
            std::replace(option.begin(), option.end(), '_', '-');
            const std::string head =
                "\n  " + option + (entry.yesOrNo ? ", --no-" + option.substr(2) : "") + ", " +
                host::environmentName(entry.name) + ": " + std::string(entry.values) + " " +
                std::string(entry.summary) + "; default " + std::string(entry.fallback) + "\n";
            EXPECT_NE(joined.find(head), std::string::npos) << head;
        }
        for (const char* part : {"-grid X Y", "F12", "Esc", "Exit status", "~/Pictures/Ripplex",
                                 "(here: /conf/ripplex/ripplex.conf)"}) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part;
        }
        EXPECT_FALSE(std::filesystem::exists(run.capture)); // the program never started
    }
}

// The first line of a file that begins with start, without start; "" if there is none.
std::string lineAfter(const std::filesystem::path& file, const std::string& start) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) == 0) {
            return line.substr(start.size());
        }
    }
    return "";
}

// As GNU programs give it: the version, the copyright line as the licence and the Debian
// copyright file have it, the licence's name.
TEST(Help, VersionGivesTheNumberTheCopyrightAndTheLicence) {
    const auto version = runRipplex({"--version"}, "esc");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    std::istringstream lines(version.out);
    std::string first, copyright, licence;
    std::getline(lines, first);
    std::getline(lines, copyright);
    std::getline(lines, licence);
    EXPECT_EQ(first.rfind("ripplex ", 0), 0u) << version.out;
    std::string_view number = std::string_view(first).substr(8);
    EXPECT_TRUE(ripplex::takeNumber(number) >= 0 && ripplex::take(number, ".") &&
                ripplex::takeNumber(number) >= 0 && ripplex::take(number, ".") &&
                ripplex::takeNumber(number) >= 0 && number.empty())
        << version.out;
    const std::filesystem::path source = RIPPLEX_SOURCE_DIR;
    const std::string holder = lineAfter(source / "debian/copyright", "Copyright: ");
    ASSERT_NE(holder, "");
    EXPECT_EQ(copyright, "Copyright (C) " + holder);
    EXPECT_EQ(lineAfter(source / "LICENSE", "Copyright "), copyright.substr(10));
    std::ifstream licenceFile(source / "LICENSE");
    std::string title;
    std::getline(licenceFile, title);
    EXPECT_EQ(title, "MIT License");
    EXPECT_EQ(licence.rfind("License MIT (Expat)", 0), 0u) << version.out;
}

// With other arguments they are the program's, which refuses them as it always did; after its
// line, and only after a bad option, one line says where to look.
TEST(Help, ABadOptionGetsTheProgramsLineThenAPointerToHelp) {
    const std::string hint = "ripplex: ripplex --help lists the options, keys and settings\n";
    const std::tuple<std::vector<std::string>, std::string, std::string> cases[] = {
        {{"-x"}, "-x (Bad option).\n", hint},
        {{"--help", "-ci"}, "--help (Bad option).\n", hint},
        {{"-ci", "--version"}, "--version (Bad option).\n", hint},
        {{"-grid", "4"}, "-grid (No numbers).\n", hint},
    };
    for (const auto& [args, out, err] : cases) {
        const auto run = runRipplex(args, "esc");
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, err);
    }
}

// After the program's "Out of memory", the machine's memory and the RIPPLEX_MEMORY that fits:
// one MiB less still does not.
TEST(Hints, OutOfMemoryNamesTheMemoryThatWouldFit) {
    const std::vector<std::string> args = {"-grid", "60", "60", "-frames", "100"};
    const auto refused = runRipplex(args, "esc", {"RIPPLEX_MEMORY=4"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out.rfind("Out of memory ", 0), 0u) << refused.out;
    const std::string had = "ripplex: the emulated machine had 4 MiB; the program asked for ";
    ASSERT_EQ(refused.err.rfind(had, 0), 0u) << refused.err;
    std::string_view rest = std::string_view(refused.err).substr(had.size());
    const int fits = ripplex::takeNumber(rest);
    EXPECT_EQ(rest, " MiB in all: RIPPLEX_MEMORY=" + std::to_string(fits) + " gives it that\n");
    const auto enough = runRipplex(args, "esc", {"RIPPLEX_MEMORY=" + std::to_string(fits)});
    EXPECT_EQ(enough.out, "");
    EXPECT_EQ(enough.err, "");
    EXPECT_TRUE(std::filesystem::exists(enough.capture));
    const auto less = runRipplex(args, "esc", {"RIPPLEX_MEMORY=" + std::to_string(fits - 1)});
    EXPECT_EQ(less.out.rfind("Out of memory ", 0), 0u) << less.out;
    // The default memory is plenty for the default mesh: no hint.
    EXPECT_EQ(runRipplex({}, "esc").err, "");
}

// The settings file in the config folder: a setting from it, the environment over it, and a
// bad line refused with the file and the line.
TEST(SettingsFile, TheRealProgramReadsItAndTheEnvironmentWins) {
    ScratchDir config;
    std::filesystem::create_directories(config.file("ripplex"));
    const std::string path = config.file("ripplex/ripplex.conf");
    const std::string where = "XDG_CONFIG_HOME=" + config.path().string();
    std::ofstream(path) << "# pictures at 4:3\naspect = 1\n";
    IndexedPng png;
    std::string why;
    const auto fromFile = runRipplex({}, "+2 esc", {where});
    ASSERT_TRUE(readIndexedPng(fromFile.capture, png, why)) << why << fromFile.err;
    EXPECT_EQ(png.height, 240);
    const auto overridden = runRipplex({}, "+2 esc", {where, "RIPPLEX_ASPECT=0"});
    ASSERT_TRUE(readIndexedPng(overridden.capture, png, why)) << why << overridden.err;
    EXPECT_EQ(png.height, 200);

    std::ofstream(path, std::ios::trunc) << "aspect = 1\n\nscale = huge\n";
    const auto bad = runRipplex({}, "+2 esc", {where});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "ripplex: \"" + path + "\" line 3: scale = \"huge\": use fit or integer\n");
    EXPECT_FALSE(std::filesystem::exists(bad.capture));

    // A value from the file that the start refuses later is named by the file and line too.
    std::ofstream(path, std::ios::trunc) << "\nrecord = /missing-folder/run.gif\n";
    const auto refused = runRipplex({}, "+2 esc", {where});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "ripplex: \"" + path +
                               "\" line 2: record = \"/missing-folder/run.gif\": cannot write "
                               "there: No such file or directory\n");
}

// Settings on the real program's command line: over the environment and the file, their
// faults with the hint and status 2, "--" before the program's own, and --settings.
TEST(SettingsOptions, TheRealProgramTakesThemBeforeTheEnvironmentAndTheFile) {
    const std::string hint = "ripplex: ripplex --help lists the options, keys and settings\n";
    IndexedPng png;
    std::string why;
    const auto square = runRipplex({"-db", "--aspect", "-grid", "4", "4"}, "+2 esc");
    ASSERT_TRUE(readIndexedPng(square.capture, png, why)) << why << square.err;
    EXPECT_EQ(png.height, 240);
    EXPECT_EQ(square.status, 1);
    EXPECT_EQ(square.out + square.err, "");
    const auto overridden = runRipplex({"--no-aspect"}, "+2 esc", {"RIPPLEX_ASPECT=yes"});
    ASSERT_TRUE(readIndexedPng(overridden.capture, png, why)) << why << overridden.err;
    EXPECT_EQ(png.height, 200);

    const std::tuple<std::vector<std::string>, std::string, std::string, int> refused[] = {
        {{"--fps=fast"},
         "",
         "ripplex: --fps=fast: not a number of passes a second from 0 (unpaced) to 1000\n" + hint,
         2},
        {{"-ci", "--capture", "end.jpg"},
         "",
         "ripplex: --capture end.jpg: is written as PNG, not JPEG: give it a name ending in "
         ".png\n" +
             hint,
         2},
        {{"-ci", "--keys"}, "", "ripplex: --keys: needs a value (--keys=VALUE)\n" + hint, 2},
        {{"--", "--fps=3"}, "--fps=3 (Bad option).\n", hint, 1},
        {{"--fulscreen"},
         "--fulscreen (Bad option).\n",
         "ripplex: ripplex --help lists the options, keys and settings; did you mean "
         "--fullscreen?\n",
         1},
        {{"--record-frame=3"},
         "--record-frame=3 (Bad option).\n",
         "ripplex: ripplex --help lists the options, keys and settings; did you mean "
         "--record-frames?\n",
         1},
        {{"--xyzzy"}, "--xyzzy (Bad option).\n", hint, 1},
    };
    for (const auto& [args, out, err, status] : refused) {
        const auto run = runRipplex(args, "esc");
        EXPECT_EQ(run.status, status) << args.back();
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, err);
        EXPECT_FALSE(std::filesystem::exists(run.capture));
    }

    ScratchDir config;
    std::filesystem::create_directories(config.file("ripplex"));
    const std::string path = config.file("ripplex/ripplex.conf");
    std::ofstream(path) << "# small\nmemory = \"8\"\nfps = 5\n";
    const auto shown = runRipplex(
        {"--fps=60", "--settings", "-x"}, "esc",
        {"XDG_CONFIG_HOME=" + config.path().string(), "RIPPLEX_ASPECT=yes", "RIPPLEX_FULSCREEN=1"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "ripplex: RIPPLEX_FULSCREEN: not a setting; did you mean "
                         "RIPPLEX_FULLSCREEN?\n");
    const std::vector<std::string> lines = {"display = \"none\"  (environment: RIPPLEX_DISPLAY)\n",
                                            "fps = \"60\"  (command line: --fps=60)\n",
                                            "aspect = \"yes\"  (environment: RIPPLEX_ASPECT)\n",
                                            "memory = \"8\"  (\"" + path + "\" line 2)\n",
                                            "record_frames = 1000  (default)\n",
                                            "fullscreen = no  (default)\n"};
    for (const std::string& line : lines) {
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << shown.out;
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(shown.out.begin(), shown.out.end(), '\n')),
              host::settingsTable().size());
    EXPECT_FALSE(std::filesystem::exists(shown.capture)); // the program never started
}

} // namespace
