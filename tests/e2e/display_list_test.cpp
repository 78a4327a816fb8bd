// A display is one folder and one line: every display that host/display/displays.list names is
// in the program's list in that order, has its folder with what a display holds, its module in
// the build (which the package installs, and .ci/run expects), its Debian packages, its entry in
// the manual page and in the documents, and its own settings in the settings table.
#include "host/display/displays.h"
#include "host/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the source tree, the build and the documents against the names in displays.list.
// listNames reads that file anew at each call, and the tests walk its names or compare them with
// host::displayList(), the list compiled into the program. The files are searched as plain text
// through readText and listed, so the checks depend on exact spellings such as a macro's opening
// or a table row's first cell. The last test leaves the files aside and compares each display's
// own settings with the settings table.
const fs::path SOURCE_ROOT = RIPPLEX_SOURCE_DIR;

// A file that cannot be opened gives an empty string, so a missing document shows up as a failed
// search in the caller.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file's lines without its comment lines (#).
std::vector<std::string> listed(const fs::path& path) {
    std::vector<std::string> lines;
    std::stringstream text(readText(path));
    for (std::string line; std::getline(text, line);) {
        // Blank lines are dropped as well, and a # counts only in the first column: an indented
        // one stays in the list.
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> listNames() {
    return listed(SOURCE_ROOT / "host/display/displays.list");
}

TEST(DisplayList, TheProgramsListIsTheFileInItsOrder) {
    std::vector<std::string> program;
    for (const host::DisplayEntry* entry : host::displayList()) {
        program.emplace_back(entry->name);
    }
    // Without a minimum, an unreadable list file and an empty program list would compare equal and
    // pass.
    ASSERT_GE(listNames().size(), 3u);
    EXPECT_EQ(program, listNames());
    for (const std::string& name : listNames()) {
        // A fatal check, since the next line dereferences the result.
        ASSERT_NE(host::findDisplay(name), nullptr) << name;
        EXPECT_EQ(host::findDisplay(name)->name, name);
        EXPECT_NE(name, host::AUTOMATIC_DISPLAY);
        EXPECT_NE(name, host::NO_DISPLAY);
    }
    // These two words are choices of the setting and not displays, so a lookup must find nothing
    // for them.
    EXPECT_EQ(host::findDisplay("auto"), nullptr);
    EXPECT_EQ(host::findDisplay("none"), nullptr);
}

TEST(DisplayList, EveryDisplayHasItsFolderModuleAndPackages) {
    // The modules are looked for in a folder beside the program's binary.
    const fs::path modules = fs::path(RIPPLEX_BINARY).parent_path() / "ripplex-modules";
    for (const std::string& name : listNames()) {
        SCOPED_TRACE(name);
        const fs::path folder = SOURCE_ROOT / "host/display" / name;
        const std::vector<std::string> files{"CMakeLists.txt", "README.md",
                                             "display_" + name + ".h", name + "_entry.cpp",
                                             name + "_module.cpp"};
        for (const std::string& file : files) {
            EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
        }
        const std::string record = readText(folder / (name + "_module.cpp"));
        // Either macro may register the module. The comma after the name keeps a longer name that
        // merely begins with this one from matching.
        EXPECT_TRUE(record.find("RIPPLEX_DISPLAY_MODULE(" + name + ",") != std::string::npos ||
                    record.find("RIPPLEX_DISPLAY_MODULE_TELLING(" + name + ",") !=
                        std::string::npos);
        EXPECT_TRUE(fs::is_regular_file(modules / (name + ".so")));
        const std::vector<std::string> packages = listed(folder / "packages");
        EXPECT_FALSE(packages.empty());
        // For example, "g++" passes, "x" is too short, and "libX" fails on its capital, since the
        // first character goes through the second test too.
        for (const std::string& p : packages) {
            // A Debian package's name: lower case letters, digits, + - . and two or more long.
            EXPECT_TRUE(p.size() >= 2 && std::isalnum(static_cast<unsigned char>(p[0])) &&
                        std::all_of(p.begin(), p.end(),
                                    [](char c) {
                                        // The casts matter because the ctype functions are
                                        // undefined for a negative char.
                                        return (std::islower(static_cast<unsigned char>(c)) ||
                                                std::isdigit(static_cast<unsigned char>(c)) ||
                                                std::string_view("+-.").find(c) !=
                                                    std::string_view::npos);
                                    }))
                << p;
        }
    }
}

TEST(DisplayList, EveryDisplayIsInTheManualPageAndTheDocuments) {
    std::vector<std::string> tags;
    std::stringstream page(readText(RIPPLEX_MANUAL_PAGE));
    bool inDisplays = false;
    std::string previous;
    // previous is updated after the body has run, so inside the loop it is still the line before.
    for (std::string line; std::getline(page, line); previous = line) {
        if (line.rfind(".SH ", 0) == 0) {
            // Each section heading sets this anew, so the next .SH after DISPLAYS ends the
            // collecting.
            inDisplays = line == ".SH DISPLAYS";
        } else if (inDisplays && previous == ".TP" && line.rfind(".B ", 0) == 0) {
            // Only a .B line directly after .TP is an entry's tag; cutting the three characters of
            // ".B " turns ".B browser" into "browser".
            tags.push_back(line.substr(3));
        }
    }
    std::vector<std::string> expected = listNames();
    // The manual page must describe none as well, after all the displays and in the same order as
    // the list.
    expected.emplace_back("none");
    EXPECT_EQ(tags, expected);

    const std::string displays = readText(SOURCE_ROOT / "docs/DISPLAYS.md");
    const std::string settings = readText(SOURCE_ROOT / "docs/SETTINGS.md");
    const std::size_t displayRow = settings.find("| `RIPPLEX_DISPLAY` |");
    ASSERT_NE(displayRow, std::string::npos);
    // Only this one row is searched below, so a name mentioned elsewhere in the document does not
    // count.
    const std::string row =
        settings.substr(displayRow, settings.find('\n', displayRow) - displayRow);
    for (const std::string& name : listNames()) {
        // A display named browser needs the text " (`browser`;" somewhere in the document.
        EXPECT_NE(displays.find(" (`" + name + "`;"), std::string::npos)
            << "no section of " << name << " in docs/DISPLAYS.md";
        EXPECT_NE(row.find("`" + name + "`"), std::string::npos)
            << name << " not in RIPPLEX_DISPLAY's row of docs/SETTINGS.md";
    }
}

// Its own settings are rows of the one table, named nowhere else, and each default is a value
// the setting takes (the display reads it when the setting is not given).
TEST(DisplayList, EveryDisplaysSettingsAreRowsOfTheTable) {
    const auto table = host::settingsTable();
    std::set<std::string> names;
    for (const host::SettingEntry& entry : table) {
        // insert reports false in second when the name is already in the set, which exposes a
        // duplicate row.
        EXPECT_TRUE(names.insert(std::string(entry.name)).second) << entry.name << " twice";
    }
    for (const host::DisplayEntry* display : host::displayList()) {
        for (const host::SettingEntry& own : display->settings) {
            SCOPED_TRACE(std::string(display->name) + ": " + std::string(own.name));
            // The address test rules out the display's own entry, so the match must be a separate
            // row with the same name and the same apply function.
            EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const host::SettingEntry& e) {
                return &e != &own && e.name == own.name && e.apply == own.apply;
            }));
            // Fresh settings for each entry, so that no default is judged on top of values another
            // one has set.
            host::Settings settings;
            std::string problem;
            EXPECT_TRUE(own.apply(own.fallback, settings, problem)) << problem;
            EXPECT_FALSE(own.summary.empty());
        }
        // Only displays of the automatic kind must have a reachable function and a text of what
        // they need; the other kinds are not checked for either.
        if (display->kind == host::DisplayKind::automatic) {
            EXPECT_NE(display->reachable, nullptr) << display->name;
            EXPECT_NE(std::string(display->needs), "") << display->name;
        }
    }
}

} // namespace
