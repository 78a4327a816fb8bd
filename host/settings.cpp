/*
 * Turns text from the command line, the environment and the settings file into one Settings value,
 * and explains where each value came from. A table joins this file's rows with those the displays
 * bring; each row pairs a name with an apply function that checks a value and stores it or gives a
 * problem. readSettings walks that table, tries the three sources in order of precedence and
 * records the winner in Settings::given. The label and source functions read that record later, so
 * they need a Settings that readSettings has filled. The remaining functions suggest the nearest
 * name for a misspelt setting.
 */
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

// Checks the name only; no display is opened here. The automatic and no-display words are accepted
// without a lookup in the display list.
bool applyDisplay(std::string_view value, Settings& settings, std::string& problem) {
    if (value != host::AUTOMATIC_DISPLAY && value != host::NO_DISPLAY &&
        host::findDisplay(value) == nullptr) {
        problem = "unknown display (use " + host::displayChoices() + ")";
        return false;
    }
    settings.display = value;
    return true;
}

// Takes either the script itself or a reference to a file holding it. Both the reading and the
// parsing must succeed before settings is touched, so a refused value leaves the earlier script
// and path as they were.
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
    // Written on each success, also for a script given directly: with --keys=@a followed by
    // --keys=l, the path of the first must not stay beside the script of the second, so it becomes
    // empty.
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

// A name ending in the extension of a picture or video type the program never writes (a PNG
// capture named shot.jpg): true with the problem. Names without such an ending (a device, a
// pipe) are taken, and so are .png and .gif, the program's own two types, either way round as
// always (a GIF named .png is still a picture every viewer opens).
bool endsAsAnotherType(std::string_view path, std::string_view written, std::string_view extension,
                       std::string& problem) {
    static constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
        {".jpg", "JPEG"},  {".jpeg", "JPEG"}, {".webp", "WebP"},     {".bmp", "BMP"},
        {".tif", "TIFF"},  {".tiff", "TIFF"}, {".mp4", "MP4"},       {".mkv", "Matroska"},
        {".webm", "WebM"}, {".avi", "AVI"},   {".mov", "QuickTime"},
    };
    for (const auto& [ending, type] : TYPES) {
        if (path.size() < ending.size()) {
            continue;
        }
        // The comparison runs over the ending's length, which the size test above guarantees the
        // path has. Only the path's side is lowered, so the endings in TYPES must be kept in lower
        // case: "Shot.JPG" is cut to ".JPG", lowered, and matches ".jpg".
        const std::string_view end = path.substr(path.size() - ending.size());
        const bool same = std::equal(end.begin(), end.end(), ending.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
        if (same) {
            problem = "is written as " + std::string(written) + ", not " + std::string(type) +
                      ": give it a name ending in " + std::string(extension);
            return true;
        }
    }
    return false;
}

// The ending is judged before the path is stored, so a refused name leaves capturePath alone. An
// empty value matches no ending and is then refused by setPath.
bool applyCapture(std::string_view value, Settings& settings, std::string& problem) {
    return !endsAsAnotherType(value, "PNG", ".png", problem) &&
           setPath(value, settings.capturePath, problem);
}

bool applyRecord(std::string_view value, Settings& settings, std::string& problem) {
    return !endsAsAnotherType(value, "GIF", ".gif", problem) &&
           setPath(value, settings.recordPath, problem);
}

bool applyPictures(std::string_view value, Settings& settings, std::string& problem) {
    return setPath(value, settings.picturesFolder, problem);
}

// The limits stand again as plain text in the problem and in the table row, so a change of
// pc::MAX_MEMORY_MIB has to be made there too.
bool applyMemory(std::string_view value, Settings& settings, std::string& problem) {
    std::optional<std::uint32_t> mebibytes = host::parseDigits(value, 1, pc::MAX_MEMORY_MIB);
    if (!mebibytes) {
        problem = "not a size in MiB from 1 to 1048576";
        return false;
    }
    settings.memoryMiB = *mebibytes;
    return true;
}

// The result goes straight into the optional, so a refused value also clears a number set before;
// readSettings gives up on the whole Settings then. An accepted 0 is a value of its own, distinct
// from an fps that was never given.
bool applyFps(std::string_view value, Settings& settings, std::string& problem) {
    settings.fps = host::parseDigits(value, 0, host::MAX_FPS);
    if (!settings.fps) {
        problem = "not a number of passes a second from 0 (unpaced) to 1000";
        return false;
    }
    return true;
}

// Zero frames are refused here, whereas fps takes 0 with a meaning of its own.
bool applyRecordFrames(std::string_view value, Settings& settings, std::string& problem) {
    std::optional<std::uint32_t> frames = host::parseDigits(value, 1, host::MAX_RECORD_FRAMES);
    if (!frames) {
        problem = "not a number of frames from 1 to 100000";
        return false;
    }
    settings.recordFrames = *frames;
    return true;
}

// Yes or no (parseYesNo).
template <bool Settings::*SETTING>
bool applyYesNo(std::string_view value, Settings& settings, std::string& problem) {
    const std::optional<bool> yes = host::parseYesNo(value);
    if (!yes) {
        problem = "use yes or no";
        return false;
    }
    settings.*SETTING = *yes;
    return true;
}

// One of two words: false for the first, true for the second.
template <const char* NO, const char* YES, bool Settings::*SETTING>
bool applyChoice(std::string_view value, Settings& settings, std::string& problem) {
    // Compares the characters, not the pointers, as value is a string_view. The case must match:
    // "fit" is taken, "Fit" is not, unlike the yes and no words.
    if (value != NO && value != YES) {
        problem = std::string("use ") + NO + " or " + YES;
        return false;
    }
    settings.*SETTING = value == YES;
    return true;
}

// Named arrays because a string literal cannot be a template argument, and applyChoice takes its
// two words as such.
constexpr char FOUR_THREE[] = "4:3", SQUARE[] = "square", FIT[] = "fit", INTEGER[] = "integer";

// The host's own settings after the display setting, which the list of displays makes.
constexpr host::SettingEntry HOST_SETTINGS[] = {
    {"fps", "0 to 1000", "30 with a display, else 0",
     "frames a second (0: as fast as the computer can)", applyFps},
    {"keys", "a key script or @file", "none",
     "keys typed from the start: \"l +30 esc\" types l, waits 30 frames, then Esc", applyKeys},
    {"keylog", "a path", "none",
     "the keys typed written there at the end, to replay with --keys=@path", applyKeyLog},
    {"capture", "a path (.png)", "none", "the last screen written there as a PNG picture",
     applyCapture},
    {"record", "a path (.gif)", "none", "the whole run recorded there as an animated GIF",
     applyRecord},
    {"record_frames", "1 to 100000", "1000", "the most frames a recording holds",
     applyRecordFrames},
    {"aspect", "yes or no", "no", "yes: pictures written at 320x240, not 320x200",
     applyYesNo<&Settings::aspect>, true},
    {"pixels", "4:3 or square", "4:3", "the picture's shape: 320x240 or 320x200",
     applyChoice<FOUR_THREE, SQUARE, &Settings::squarePixels>},
    {"scale", "fit or integer", "fit",
     "fit: any size, sharp then smoothed; integer: whole multiples only",
     applyChoice<FIT, INTEGER, &Settings::integerScale>},
    {"pictures", "a folder", "Ripplex in the pictures folder",
     "where F12's screenshots and F9's recordings go", applyPictures},
    {"memory", "1 to 1048576", "1024", "the emulated machine's memory in MiB", applyMemory},
};

} // namespace

namespace {

// An option as written on the command line, safe to print: escaped, and no more than its first
// QUOTED_BYTES bytes of a huge one, as a quoted value shows.
std::string optionForTerminal(std::string_view written) {
    // The limit counts bytes before escaping, so the printed text can be longer than QUOTED_BYTES.
    // The size added to a shortened option is that of the whole option.
    if (written.size() <= host::QUOTED_BYTES) {
        return host::escapeForTerminal(written);
    }
    return host::escapeForTerminal(written.substr(0, host::QUOTED_BYTES)) + "... (" +
           std::to_string(written.size()) + " bytes)";
}

} // namespace

namespace host {

// Built at the first call and unchanged afterwards, so the pointers findSetting and nearestSetting
// hand out stay valid until the program ends. The order of the rows matters: readSettings applies
// them in it, so it decides which of several bad values is reported.
std::span<const SettingEntry> settingsTable() {
    // These two strings are made at run time from the display list. They are static, and come
    // before the table, so that text a row merely refers to lives as long as the row.
    static const std::string values = displayChoices();
    static const std::string summary = "where the screen is shown (" + automaticChoice() + ")";
    static const std::vector<SettingEntry> table = [] {
        std::vector<SettingEntry> rows{
            {"display", values, AUTOMATIC_DISPLAY, summary, applyDisplay}};
        rows.insert(rows.end(), std::begin(HOST_SETTINGS), std::end(HOST_SETTINGS));
        // A setting displays share (FULL_SCREEN_SETTING) is one row.
        for (const DisplayEntry* display : displayList()) {
            for (const SettingEntry& own : display->settings) {
                // The first row with a name wins: a display's setting that repeats a name already
                // in the table, be it the host's or an earlier display's, adds nothing. Without
                // this test one name would be applied twice by readSettings.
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

// The name must match exactly, in the table's own spelling; null when there is no such row. For a
// misspelt name there is nearestSetting.
const SettingEntry* findSetting(std::string_view name) {
    for (const SettingEntry& entry : settingsTable()) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// The case is ignored but the whole word must match: "YES" and "On" give true, while "y", " yes"
// and an empty value give nullopt.
std::optional<bool> parseYesNo(std::string_view value) {
    std::string lower(value);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* yes : {"1", "yes", "true", "on"}) {
        if (lower == yes) {
            return true;
        }
    }
    for (const char* no : {"0", "no", "false", "off"}) {
        if (lower == no) {
            return false;
        }
    }
    return std::nullopt;
}

// Has the form of an apply function but stores nothing. A row using it has its value kept only in
// Settings::given, where readSettings puts the text once this check has passed.
bool checkYesNo(std::string_view value, Settings& /*settings*/, std::string& problem) {
    if (!parseYesNo(value)) {
        problem = "use yes or no";
        return false;
    }
    return true;
}

// Names the setting the way the user wrote it, so that a message found after reading still points
// at the place to change. A setting nobody gave is labelled by its bare name.
std::string settingLabel(const Settings& settings, std::string_view name) {
    const auto found = settings.given.find(name);
    if (found == settings.given.end()) {
        return std::string(name);
    }
    const GivenSetting& given = found->second;
    switch (given.source) {
    case SettingSource::file:
        return quoteForTerminal(settings.filePath) + " line " + std::to_string(given.line) + ": " +
               std::string(name) + " = \"" + escapeForTerminal(given.written) + "\"";
    case SettingSource::commandLine:
        return optionForTerminal(given.written);
    case SettingSource::environment:
        // Leaves the switch for the environment form at the end, which also gives the function a
        // return on each path.
        break;
    }
    return environmentName(name) + "=\"" + escapeForTerminal(given.value) + "\"";
}

std::string settingMessage(const Settings& settings, std::string_view name,
                           const std::string& problem) {
    return "ripplex: " + settingLabel(settings, name) + ": " + problem;
}

// The one rule that ties a table name to its variable: record_frames becomes
// RIPPLEX_RECORD_FRAMES. readSettings looks variables up by it and unknownSettingVariables
// compares against it, so both must keep using this function.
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
    // A row is recognised as holding a path by its apply function, so a new path setting has to be
    // added to this list to have its "~" expanded.
    const bool path = entry.apply == applyKeyLog || entry.apply == applyCapture ||
                      entry.apply == applyRecord || entry.apply == applyPictures;
    // The position where "~" would stand: 1 after the "@" of a script file, else 0. A key script
    // without "@" is left alone, since "~" may be a key in it.
    const std::size_t at = entry.apply == applyKeys && value.starts_with('@') ? 1 : 0;
    // Only "~" alone or before a slash counts, so "~name/x" passes unchanged. The compare also
    // copes with an empty value and with "@" alone, since starting at the very end of a string is
    // allowed.
    if (!(path || at == 1) || value.compare(at, 1, "~") != 0 ||
        (value.size() > at + 1 && value[at + 1] != '/')) {
        return true;
    }
    const char* home = lookup("HOME");
    if (home == nullptr || home[0] != '/') {
        problem = "~ needs HOME, which is not set to a folder: give the whole path";
        return false;
    }
    // Replaces the one character, keeping the "@" for applyKeys: with HOME=/home/me, "@~/k.txt"
    // becomes "@/home/me/k.txt".
    value.replace(at, 1, home);
    return true;
}

} // namespace

// For each setting the command line wins over the environment, and that over the file; file may be
// null. The first value refused ends the reading with nullopt and a message, so no half-filled
// Settings gets out. A value overridden by a stronger source is not even checked.
std::optional<Settings> readSettings(const SettingLookup& lookup, const SettingsFile* file,
                                     std::span<const OptionSetting> options, std::string& message) {
    Settings settings;
    if (file != nullptr) {
        // Set even if no value is taken from the file, because the label and source texts take the
        // path from here rather than from each entry.
        settings.filePath = file->path;
    }
    for (const SettingEntry& entry : settingsTable()) {
        const std::string variable = environmentName(entry.name);
        std::string problem;
        bool onCommandLine = false;
        // Goes through all the options, as one may be repeated: each is checked and the last one
        // stands. With --fps=10 --fps=60 the result is 60, but a bad first value still fails.
        for (const OptionSetting& option : options) {
            if (option.name != entry.name) {
                continue;
            }
            if (!entry.apply(option.value, settings, problem)) {
                // Built from the option itself, not through settingLabel: a refused value is not
                // yet in given, which could at most name an earlier option.
                message = "ripplex: " + optionForTerminal(option.written) + ": " + problem;
                return std::nullopt;
            }
            // Must overwrite, not merely insert, so that given names the last of several repeated
            // options, as the setting itself holds its value.
            settings.given.insert_or_assign(
                std::string(entry.name),
                GivenSetting{option.value, SettingSource::commandLine, 0, option.written});
            onCommandLine = true;
        }
        if (onCommandLine) {
            continue;
        }
        // A variable that is set but empty still counts as given: it goes to apply, and does not
        // fall through to the file.
        if (const char* value = lookup(variable.c_str())) {
            if (!entry.apply(value, settings, problem)) {
                message = "ripplex: " + variable + "=" + quoteForTerminal(value) + ": " + problem;
                return std::nullopt;
            }
            settings.given.emplace(entry.name,
                                   GivenSetting{value, SettingSource::environment, 0, value});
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
        // A value in double quotes, as other programs' files have them: what is inside.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            // Takes off one pair only. The size test keeps a lone quote from counting as both
            // ends, and "" between the quotes' ends leaves an empty value for apply to judge.
            value = value.substr(1, value.size() - 2);
        }
        // The "~" has to be replaced before apply stores the path. Only values from the file pass
        // through here; those of the command line and the environment reach apply as they came.
        if (!expandHome(entry, lookup, value, problem) || !entry.apply(value, settings, problem)) {
            message = settingsFileMessage(file->path, line,
                                          std::string(entry.name) + " = " +
                                              quoteForTerminal(written) + ": " + problem);
            return std::nullopt;
        }
        // Keeps both forms: the value as applied, without quotes and with HOME put in, and the
        // text as the file has it, which settingLabel shows.
        settings.given.emplace(entry.name, GivenSetting{value, SettingSource::file, line, written});
    }
    return settings;
}

namespace {

// The edits (a letter put in, taken out or changed) from one word to the other.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // One row of the usual distance table is enough: row[j] is the number of edits from the
    // letters of a read so far to the first j letters of b. It starts at 0, 1, 2 and so on, the
    // cost of building b from nothing.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's entry one to the left, which the loop below has already
        // overwritten when it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The cheapest of taking a letter out, putting one in, or changing one, the last being
            // free when the letters agree. From "fp" to "fps" the row goes 0 1 2 3, then 1 0 1 2,
            // then 2 1 0 1: one edit. Two swapped letters cost two.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

// Lowers the name first, since the table's names are compared as they stand and a variable's name
// arrives in capitals. Null when nothing is near enough.
const SettingEntry* nearestSetting(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const SettingEntry* nearest = nullptr;
    std::size_t distance = SIZE_MAX;
    for (const SettingEntry& entry : settingsTable()) {
        const std::size_t edits = editDistance(lower, entry.name);
        // Strictly less, so that among equally near names the first row of the table is kept. For
        // "captur" the distance to "capture" is 1, within the limit of 6 / 3 = 2; a three-letter
        // name is allowed a single edit.
        if (edits < distance) {
            distance = edits;
            nearest = &entry;
        }
    }
    // Near: within a third of the name's letters, or one edit for a short one.
    return distance <= std::max<std::size_t>(1, lower.size() / 3) ? nearest : nullptr;
}

// Gives one line for each variable with the prefix that no setting answers to. envp is a list
// ended by a null pointer, as main gets it; a null envp gives no lines.
std::vector<std::string> unknownSettingVariables(const char* const* envp) {
    constexpr std::string_view PREFIX = "RIPPLEX_";
    std::vector<std::string> lines;
    for (const char* const* at = envp; at != nullptr && *at != nullptr; ++at) {
        const std::string_view assignment = *at;
        const std::string_view variable = assignment.substr(0, assignment.find('='));
        // The prefix counts only in capitals. A name beyond MAX_NEAR_NAME is passed over without a
        // line, which bounds the work of the edit distance, as that grows with the name's length.
        if (!variable.starts_with(PREFIX) || variable.size() > MAX_NEAR_NAME) {
            continue;
        }
        const auto table = settingsTable();
        // The case matters here: RIPPLEX_fps is not what readSettings looks up, so it is reported,
        // and nearestSetting, which ignores case, then suggests RIPPLEX_FPS.
        if (std::any_of(table.begin(), table.end(), [&](const SettingEntry& entry) {
                return environmentName(entry.name) == variable;
            })) {
            continue;
        }
        const SettingEntry* nearest = nearestSetting(variable.substr(PREFIX.size()));
        lines.push_back("ripplex: " + escapeForTerminal(variable) + ": not a setting" +
                        (nearest != nullptr
                             ? "; did you mean " + environmentName(nearest->name) + "?"
                             : " (ripplex --help lists them)"));
    }
    return lines;
}

// Tells only the origin, without the value, except for an option, which is shown as typed. It
// relies on given just as settingLabel does: no entry there means the default holds.
std::string settingSourceText(const Settings& settings, const SettingEntry& entry) {
    const auto found = settings.given.find(entry.name);
    if (found == settings.given.end()) {
        return "default";
    }
    const GivenSetting& given = found->second;
    switch (given.source) {
    case SettingSource::commandLine:
        return "command line: " + optionForTerminal(given.written);
    case SettingSource::environment:
        return "environment: " + environmentName(entry.name);
    case SettingSource::file:
        break;
    }
    return quoteForTerminal(settings.filePath) + " line " + std::to_string(given.line);
}

} // namespace host
