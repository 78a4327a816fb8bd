// The host's own answers on the real program: --help and --version, the settings file, and the
// lines after the program's own end that say what to do next.
#include "host/settings.h"
#include "tests/support/png_read.h"
#include "tests/support/progress_text.h"
#include "tests/support/ripplex_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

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
        // Every setting of the settings table, one line each, with its default.
        for (const host::SettingEntry& entry : host::settingsTable()) {
            const std::string start = "\n  " + host::environmentName(entry.name) + " ";
            const std::size_t at = run.out.find(start);
            ASSERT_NE(at, std::string::npos) << entry.name;
            const std::string line = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
            EXPECT_NE(line.find(std::string(entry.summary)), std::string::npos) << line;
            EXPECT_TRUE(line.size() > 10 &&
                        line.rfind("; default " + std::string(entry.fallback)) ==
                            line.size() - 10 - entry.fallback.size())
                << line;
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
        {{"-grid", "4"}, "-grid (No numbers).\n", ""},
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
}

} // namespace
