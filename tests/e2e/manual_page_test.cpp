// The manual page (and the settings reference) describe the command line, keys and settings of
// the program's own tables (those --help prints): the names and the defaults agree.
#include "host/help.h"
#include "host/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_ROOT = RIPPLEX_SOURCE_DIR;

std::vector<std::string> readLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Roff text as plain text: no font changes or escapes of the page's own.
std::string plainRoff(std::string text) {
    for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP", "\\&"}) {
        text = replaceAll(text, font, "");
    }
    return trim(replaceAll(replaceAll(text, "\\-", "-"), "\\(mu", "\u00d7"));
}

// A line of the page as the reader sees it: a font macro's arguments (.B joins them with
// blanks, .BR and its kin alternate fonts with nothing between), or plain text.
std::string lineText(const std::string& line) {
    if (line.rfind(".", 0) != 0) {
        return plainRoff(line);
    }
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) {
        return "";
    }
    const std::string macro = line.substr(1, blank - 1);
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool inArgument = false;
    for (char c : line.substr(blank + 1)) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (c == ' ' && !quoted) {
            if (inArgument) {
                arguments.push_back(current);
            }
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.push_back(current);
    }
    std::string text;
    for (const std::string& argument : arguments) {
        text += (macro.size() == 1 && !text.empty() ? " " : "") + argument;
    }
    return plainRoff(text);
}

// The rows of the table under the heading ("# heading", "## heading", ...) in a Markdown file:
// first cell -> the cell in `column`, without code marks or a note in brackets after it.
std::map<std::string, std::string> markdownTable(const fs::path& file, const std::string& heading,
                                                 std::size_t column) {
    std::map<std::string, std::string> rows;
    bool inSection = false;
    for (const std::string& line : readLines(file)) {
        if (line.rfind("#", 0) == 0) {
            inSection = line.substr(line.find_first_not_of('#')) == " " + heading;
            continue;
        }
        if (!inSection || line.rfind("| ", 0) != 0 || line.find("---") != std::string::npos) {
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            cell = trim(replaceAll(cell, "`", ""));
            cells.push_back(trim(cell.substr(0, cell.find(" ("))));
        }
        if (cells.size() > column && cells[0] != "name") {
            rows[cells[0]] = cells[column];
        }
    }
    return rows;
}

// The tagged paragraphs (.TP) of a section of the manual page as the build makes it: tag -> the
// text after "Default:" (up to its full stop), or the whole paragraph when it gives no default.
std::map<std::string, std::string> manualEntries(const std::string& section) {
    std::map<std::string, std::string> entries;
    const std::vector<std::string> lines = readLines(RIPPLEX_MANUAL_PAGE);
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); i++) {
        if (lines[i].rfind(".SH ", 0) == 0) {
            inSection = lines[i] == ".SH " + section;
            continue;
        }
        if (!inSection || lines[i] != ".TP" || i + 1 >= lines.size()) {
            continue;
        }
        const std::string tag = lineText(lines[i + 1]);
        std::string text;
        for (std::size_t j = i + 2; j < lines.size() && lines[j] != ".TP" &&
                                    lines[j].rfind(".SH", 0) != 0 && lines[j] != ".PP";
             j++) {
            text += (text.empty() ? "" : " ") + lineText(lines[j]);
        }
        const std::size_t at = text.find("Default: ");
        if (at != std::string::npos) {
            text = text.substr(at + 9);
            if (!text.empty() && text.back() == '.') {
                text.pop_back();
            }
        }
        entries[tag] = text;
    }
    return entries;
}

std::vector<std::string> names(const std::map<std::string, std::string>& table) {
    std::vector<std::string> found;
    for (const auto& [name, value] : table) {
        found.push_back(name);
    }
    return found;
}

// Name -> default of the program's own table.
template <typename Rows, typename Name, typename Fallback>
std::map<std::string, std::string> tableOf(const Rows& rows, Name name, Fallback fallback) {
    std::map<std::string, std::string> table;
    for (const auto& row : rows) {
        table[name(row)] = std::string(fallback(row));
    }
    return table;
}

// The manual page and the settings reference (docs/SETTINGS.md) against the code's table.
TEST(ManualPage, SettingsAgreeWithTheSettingsTable) {
    const auto settings = tableOf(
        host::settingsTable(),
        [](const host::SettingEntry& entry) { return host::environmentName(entry.name); },
        [](const host::SettingEntry& entry) { return entry.fallback; });
    const auto manual = manualEntries("ENVIRONMENT");
    const auto reference = markdownTable(SOURCE_ROOT / "docs/SETTINGS.md", "Settings", 2);
    ASSERT_GE(settings.size(), 12u);
    EXPECT_EQ(names(manual), names(settings));
    EXPECT_EQ(names(reference), names(settings));
    for (const auto& [name, fallback] : settings) {
        EXPECT_EQ(manual.count(name) ? manual.at(name) : "(missing)", fallback) << name;
        EXPECT_EQ(reference.count(name) ? reference.at(name) : "(missing)", fallback) << name;
    }
}

TEST(ManualPage, OptionsAndKeysAgreeWithTheHelp) {
    const auto options = tableOf(
        host::commandLineOptions(), [](const host::HelpRow& row) { return std::string(row.name); },
        [](const host::HelpRow& row) { return row.fallback; });
    const auto manualOptions = manualEntries("OPTIONS");
    ASSERT_GE(options.size(), 7u);
    EXPECT_EQ(names(manualOptions), names(options));
    for (const auto& [option, fallback] : options) {
        EXPECT_EQ(manualOptions.count(option) ? manualOptions.at(option) : "(missing)", fallback)
            << option;
    }
    const auto keys = tableOf(
        host::programKeys(), [](const host::HelpRow& row) { return std::string(row.name); },
        [](const host::HelpRow& row) { return row.fallback; });
    ASSERT_GE(keys.size(), 8u);
    EXPECT_EQ(names(manualEntries("KEYS")), names(keys));
}

// Every status the limits table gives is one the manual's EXIT STATUS explains: as an entry of
// its own, or a signal's 128 + N named in the signals' entry.
TEST(ManualPage, ExitStatusesAgreeWithTheLimitsTable) {
    const auto limits = markdownTable(SOURCE_ROOT / "docs/LIMITS.md", "Limits and errors", 2);
    ASSERT_GE(limits.size(), 50u);
    const auto manual = manualEntries("EXIT STATUS");
    ASSERT_EQ(manual.count("128+N"), 1u);
    std::set<int> statuses;
    for (const auto& [input, status] : limits) {
        std::stringstream words(replaceAll(replaceAll(status, ",", " "), "+", " + "));
        for (std::string word; words >> word;) {
            if (word.find_first_not_of("0123456789") == std::string::npos &&
                (word != "128" || status.find("128 + ") == std::string::npos)) {
                statuses.insert(std::stoi(word));
            }
        }
    }
    ASSERT_TRUE(statuses.count(3)) << "no status 3 in the limits table";
    for (int status : statuses) {
        const bool ownEntry = manual.count(std::to_string(status)) == 1;
        const bool signalNamed =
            status > 128 &&
            manual.at("128+N").find(std::to_string(status) + " for SIG") != std::string::npos;
        EXPECT_TRUE(ownEntry || signalNamed) << "status " << status << " is not in EXIT STATUS";
    }
}

} // namespace
