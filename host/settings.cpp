#include "host/settings.h"

#include "host/display/displays.h"
#include "host/key_script/key_script.h"
#include "host/key_script/key_script_file.h"
#include "host/pacing.h"
#include "host/parse_digits.h"
#include "host/terminal_text.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace {

using host::Settings;

bool applyDisplay(std::string_view value, Settings& settings, std::string& problem) {
    if (value != host::AUTOMATIC_DISPLAY && value != host::NO_DISPLAY &&
        host::findDisplay(value) == nullptr) {
        problem = "unknown display (use " + host::displayChoices() + ")";
        return false;
    }
    settings.display = value;
    return true;
}

bool applyKeys(std::string_view value, Settings& settings, std::string& problem) {
    std::string text(value);
    if (std::optional<std::string> path = host::keyScriptFilePath(value)) {
        std::string reason;
        if (!host::readKeyScriptFile(*path, text, reason)) {
            problem = "cannot read the script: " + reason;
            return false;
        }
    }
    std::string badToken;
    std::optional<pc::KeyScript> script = host::parseKeyScript(text, badToken);
    if (!script) {
        problem = "bad key " + host::quoteForTerminal(badToken) +
                  " (use a character, a key name, #0 to #255 or +N)";
        return false;
    }
    settings.keys = std::move(*script);
    settings.keyScriptPath = host::keyScriptFilePath(value).value_or("");
    return true;
}

// A path that must not be empty.
bool setPath(std::string_view value, std::string& path, std::string& problem) {
    if (value.empty()) {
        problem = "empty path";
        return false;
    }
    path = value;
    return true;
}

bool applyKeyLog(std::string_view value, Settings& settings, std::string& problem) {
    return setPath(value, settings.keyLogPath, problem);
}

bool applyCapture(std::string_view value, Settings& settings, std::string& problem) {
    return setPath(value, settings.capturePath, problem);
}

bool applyRecord(std::string_view value, Settings& settings, std::string& problem) {
    return setPath(value, settings.recordPath, problem);
}

bool applyPictures(std::string_view value, Settings& settings, std::string& problem) {
    return setPath(value, settings.picturesFolder, problem);
}

bool applyMemory(std::string_view value, Settings& settings, std::string& problem) {
    std::optional<std::uint32_t> mebibytes = host::parseDigits(value, 1, pc::MAX_MEMORY_MIB);
    if (!mebibytes) {
        problem = "not a size in MiB from 1 to 1048576";
        return false;
    }
    settings.memoryMiB = *mebibytes;
    return true;
}

bool applyFps(std::string_view value, Settings& settings, std::string& problem) {
    settings.fps = host::parseDigits(value, 0, host::MAX_FPS);
    if (!settings.fps) {
        problem = "not a number of passes a second from 0 (unpaced) to 1000";
        return false;
    }
    return true;
}

bool applyRecordFrames(std::string_view value, Settings& settings, std::string& problem) {
    std::optional<std::uint32_t> frames = host::parseDigits(value, 1, host::MAX_RECORD_FRAMES);
    if (!frames) {
        problem = "not a number of frames from 1 to 100000";
        return false;
    }
    settings.recordFrames = *frames;
    return true;
}

// One of two words: false for the first, true for the second.
template <const char* NO, const char* YES, bool Settings::*SETTING>
bool applyChoice(std::string_view value, Settings& settings, std::string& problem) {
    if (value != NO && value != YES) {
        problem = std::string("use ") + NO + " or " + YES;
        return false;
    }
    settings.*SETTING = value == YES;
    return true;
}

constexpr char ZERO[] = "0", ONE[] = "1", FOUR_THREE[] = "4:3", SQUARE[] = "square", FIT[] = "fit",
               INTEGER[] = "integer";

// The host's own settings after the display setting, which the list of displays makes.
constexpr host::SettingEntry HOST_SETTINGS[] = {
    {"fps", "0 to 1000", "30 with a display, else 0",
     "passes of the event loop a second (0: unpaced)", applyFps},
    {"keys", "a key script or @file", "none", "keys typed ahead (a b +30 esc: keys, pauses)",
     applyKeys},
    {"keylog", "a path", "none", "the session's keys written there at the end, to replay",
     applyKeyLog},
    {"capture", "a PNG path", "none", "the screen written there at the end", applyCapture},
    {"record", "a GIF path", "none", "the whole run recorded there", applyRecord},
    {"record_frames", "1 to 100000", "1000", "the most frames a recording holds",
     applyRecordFrames},
    {"aspect", "0 or 1", "0", "1: pictures written at 320x240, not 320x200",
     applyChoice<ZERO, ONE, &Settings::aspect>},
    {"pixels", "4:3 or square", "4:3", "the window's shape, 320x240 or 320x200",
     applyChoice<FOUR_THREE, SQUARE, &Settings::squarePixels>},
    {"scale", "fit or integer", "fit", "the window's enlargement",
     applyChoice<FIT, INTEGER, &Settings::integerScale>},
    {"pictures", "a folder", "Ripplex in the pictures folder",
     "where the keys' screenshots and recordings go", applyPictures},
    {"memory", "1 to 1048576", "1024", "the emulated machine's memory in MiB", applyMemory},
};

} // namespace

namespace host {

std::span<const SettingEntry> settingsTable() {
    static const std::string values = displayChoices();
    static const std::string summary = "where the screen is shown (" + automaticChoice() + ")";
    static const std::vector<SettingEntry> table = [] {
        std::vector<SettingEntry> rows{
            {"display", values, AUTOMATIC_DISPLAY, summary, applyDisplay}};
        rows.insert(rows.end(), std::begin(HOST_SETTINGS), std::end(HOST_SETTINGS));
        // A setting displays share (FULL_SCREEN_SETTING) is one row.
        for (const DisplayEntry* display : displayList()) {
            for (const SettingEntry& own : display->settings) {
                if (std::none_of(rows.begin(), rows.end(),
                                 [&](const SettingEntry& row) { return row.name == own.name; })) {
                    rows.push_back(own);
                }
            }
        }
        return rows;
    }();
    return table;
}

std::optional<bool> parseYesNo(std::string_view value) {
    if (value == "0") {
        return false;
    }
    if (value == "1") {
        return true;
    }
    return std::nullopt;
}

bool checkYesNo(std::string_view value, Settings& /*settings*/, std::string& problem) {
    if (!parseYesNo(value)) {
        problem = "use 0 or 1";
        return false;
    }
    return true;
}

std::string settingMessage(const Settings& settings, std::string_view name,
                           const std::string& problem) {
    const auto found = settings.given.find(name);
    if (found == settings.given.end()) {
        return "ripplex: " + std::string(name) + ": " + problem;
    }
    const GivenSetting& given = found->second;
    switch (given.source) {
    case SettingSource::file:
        return settingsFileMessage(settings.filePath, given.line,
                                   std::string(name) + " = " + quoteForTerminal(given.value) +
                                       ": " + problem);
    case SettingSource::commandLine:
        return "ripplex: --" + std::string(name) + "=" + escapeForTerminal(given.value) + ": " +
               problem;
    case SettingSource::environment:
        break;
    }
    return "ripplex: " + environmentName(name) + "=" + quoteForTerminal(given.value) + ": " +
           problem;
}

std::string environmentName(std::string_view name) {
    std::string upper = "RIPPLEX_";
    for (char c : name) {
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return upper;
}

std::string settingsFileMessage(const std::string& path, int line, const std::string& problem) {
    return "ripplex: " + quoteForTerminal(path) + " line " + std::to_string(line) + ": " + problem;
}

namespace {

// A path of the settings file that begins with "~/" (a script's "@~/"), or the folder "~": under
// HOME, as the shell gives it in the environment. False with the problem when HOME is not set.
bool expandHome(const host::SettingEntry& entry, const host::SettingLookup& lookup,
                std::string& value, std::string& problem) {
    const bool path = entry.apply == applyKeyLog || entry.apply == applyCapture ||
                      entry.apply == applyRecord || entry.apply == applyPictures;
    const std::size_t at = entry.apply == applyKeys && value.starts_with('@') ? 1 : 0;
    if (!(path || at == 1) || value.compare(at, 1, "~") != 0 ||
        (value.size() > at + 1 && value[at + 1] != '/')) {
        return true;
    }
    const char* home = lookup("HOME");
    if (home == nullptr || home[0] != '/') {
        problem = "~ needs HOME, which is not set to a folder: give the whole path";
        return false;
    }
    value.replace(at, 1, home);
    return true;
}

} // namespace

std::optional<Settings> readSettings(const SettingLookup& lookup, const SettingsFile* file,
                                     std::string& message) {
    Settings settings;
    if (file != nullptr) {
        settings.filePath = file->path;
    }
    for (const SettingEntry& entry : settingsTable()) {
        const std::string variable = environmentName(entry.name);
        std::string problem;
        if (const char* value = lookup(variable.c_str())) {
            if (!entry.apply(value, settings, problem)) {
                message = "ripplex: " + variable + "=" + quoteForTerminal(value) + ": " + problem;
                return std::nullopt;
            }
            settings.given.emplace(entry.name, GivenSetting{value, SettingSource::environment});
            continue;
        }
        if (file == nullptr) {
            continue;
        }
        const auto found = file->values.find(entry.name);
        if (found == file->values.end()) {
            continue;
        }
        const auto& [written, line] = found->second;
        std::string value = written;
        if (!expandHome(entry, lookup, value, problem) || !entry.apply(value, settings, problem)) {
            message = settingsFileMessage(file->path, line,
                                          std::string(entry.name) + " = " +
                                              quoteForTerminal(written) + ": " + problem);
            return std::nullopt;
        }
        settings.given.emplace(entry.name, GivenSetting{written, SettingSource::file, line});
    }
    return settings;
}

} // namespace host
