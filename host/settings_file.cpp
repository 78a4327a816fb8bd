#include "host/settings_file.h"

#include "host/small_text_file.h"
#include "host/terminal_text.h"

#include <algorithm>
#include <cstring>
#include <ini.h>

namespace {

// libinih reads a line into a buffer of INI_MAX_LINE bytes and would split a longer one.
constexpr std::size_t MAX_LINE_CHARACTERS = INI_MAX_LINE - 2;

// The file's text, fed to libinih a line at a time with its leading blanks taken off (an
// indented line would otherwise continue the value before it). line is the line last fed.
struct LineFeed {
    std::string_view rest;
    std::string_view current; // the line last fed, as it stands in the file
    int line = 0;
};

char* feedLine(char* buffer, int size, void* stream) {
    auto& feed = *static_cast<LineFeed*>(stream);
    if (feed.rest.empty()) {
        return nullptr;
    }
    std::size_t end = feed.rest.find('\n');
    end = end == std::string_view::npos ? feed.rest.size() : end + 1;
    std::string_view line = feed.rest.substr(0, end);
    feed.rest.remove_prefix(end);
    feed.line++;
    feed.current = line;
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    const std::size_t length = std::min(line.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, line.data(), length);
    buffer[length] = '\0';
    return buffer;
}

struct Reading {
    host::SettingsFile* file;
    LineFeed* feed;
    std::string problem; // the first bad line the handler saw
    int problemLine = 0;
};

int takeSetting(void* user, const char* /*section*/, const char* name, const char* value) {
    auto& reading = *static_cast<Reading*>(user);
    const int line = reading.feed->line;
    std::string problem;
    const auto table = host::settingsTable();
    const bool known =
        std::any_of(table.begin(), table.end(),
                    [&](const host::SettingEntry& entry) { return entry.name == name; });
    const auto earlier = reading.file->values.find(std::string_view(name));
    // libinih also takes "name : value", which the file's format does not have.
    const std::string_view text = reading.feed->current;
    if (text.find(':') < text.find('=')) {
        problem = "not name = value (# begins a comment)";
    } else if (!known) {
        problem = "unknown setting " + host::quoteForTerminal(name) +
                  " (names are lower case, without RIPPLEX_: see ripplex --help)";
    } else if (earlier != reading.file->values.end()) {
        problem = std::string(name) + " given twice (first on line " +
                  std::to_string(earlier->second.second) + ")";
    } else {
        reading.file->values.emplace(name, std::pair{std::string(value), line});
        return 1;
    }
    if (reading.problem.empty()) {
        reading.problem = problem;
        reading.problemLine = line;
    }
    return 0;
}

// The first line libinih would misread: too long, a zero byte, a [section].
int firstUnreadableLine(std::string_view text, std::string& problem) {
    int number = 0;
    while (!text.empty()) {
        number++;
        std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (line.size() > MAX_LINE_CHARACTERS) {
            problem = "longer than " + std::to_string(MAX_LINE_CHARACTERS) + " characters";
        } else if (line.find('\0') != std::string_view::npos) {
            problem = "holds a zero byte";
        } else if (!line.empty() && line[0] == '[') {
            problem = "sections are not used: one name = value a line";
        } else {
            continue;
        }
        return number;
    }
    return 0;
}

} // namespace

namespace host {

std::string settingsFilePath(const SettingLookup& lookup) {
    const char* config = lookup("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/ripplex/ripplex.conf";
    }
    const char* home = lookup("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/ripplex/ripplex.conf";
    }
    return "";
}

bool readSettingsFile(const std::string& path, SettingsFile& file, std::string& message) {
    file.path = path;
    file.values.clear();
    std::string text, reason;
    bool missing = false;
    if (!readSmallTextFile(path, text, missing, reason)) {
        message =
            "ripplex: " + quoteForTerminal(path) + ": cannot read the settings file: " + reason;
        return false;
    }
    if (missing) {
        return true;
    }
    std::string problem;
    if (int line = firstUnreadableLine(text, problem)) {
        message = settingsFileMessage(path, line, problem);
        return false;
    }
    LineFeed feed{text, {}, 0};
    Reading reading{&file, &feed, {}, 0};
    const int bad = ini_parse_stream(feedLine, &feed, takeSetting, &reading);
    if (bad == 0) {
        return true;
    }
    file.values.clear();
    message = settingsFileMessage(
        path, bad,
        bad == reading.problemLine ? reading.problem : "not name = value (# begins a comment)");
    return false;
}

} // namespace host
