// The host's settings: one table of every setting (its name, values, default and one line of
// help), read from the environment and the settings file before the program starts.
#pragma once

#include "host/media/gif_recorder.h"
#include "pc/machine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Where a setting's value came from.
enum class SettingSource { file, environment, commandLine };

// A setting given: its value, and where (line: the settings file's; written: the value as the
// file has it, or the option as the command line has it).
struct GivenSetting {
    std::string value;
    SettingSource source = SettingSource::environment;
    int line = 0;
    std::string written;
};

// A setting on the command line: its name, its value, and the option as written (--fps=60,
// --fps 60, --no-fullscreen).
struct OptionSetting {
    std::string name;
    std::string value;
    std::string written;
};

// The display's name: "auto" (the displays the list lets the automatic choice try, in its
// order, else none), "none", or a display of the list (host/display/displays.h).
constexpr char AUTOMATIC_DISPLAY[] = "auto";
constexpr char NO_DISPLAY[] = "none";

struct Settings {
    std::string display = AUTOMATIC_DISPLAY;
    pc::KeyScript keys;
    std::string keyScriptPath; // the file the key script was read from (@file), else empty
    std::string capturePath;
    std::string keyLogPath; // empty: no key log
    std::uint64_t memoryMiB = pc::DEFAULT_MEMORY_MIB;
    std::optional<std::uint32_t> fps; // unset: 30 with a window or terminal, else unpaced
    std::string recordPath;           // empty: no recording
    std::uint32_t recordFrames = DEFAULT_RECORD_FRAMES;
    bool aspect = false;        // captures, screenshots and the recording at 320x240
    bool squarePixels = false;  // the window shows 320x200 instead of 4:3
    bool integerScale = false;  // the window scales by whole numbers only
    std::string picturesFolder; // empty: the desktop's pictures folder's Ripplex subfolder
    // Every setting given, by name (a display's own settings are read from here by the display).
    std::map<std::string, GivenSetting, std::less<>> given;
    std::string filePath; // the settings file the values from a file came from
};

// One setting. Its name is the settings file's; the environment's is RIPPLEX_ and the name in
// upper case (record_frames, RIPPLEX_RECORD_FRAMES).
struct SettingEntry {
    std::string_view name;
    std::string_view values;   // what it takes, for --help
    std::string_view fallback; // the default, as --help and the manual page give it
    std::string_view summary;  // what it does, in one line
    // Sets the setting from a value; false with the problem (no name, no value) when bad. A
    // display's own setting only checks the value: the display reads it from Settings::given.
    bool (*apply)(std::string_view value, Settings& settings, std::string& problem);
    bool yesOrNo = false; // takes yes or no (parseYesNo): --NAME and --no-NAME on the command line
};
// The host's settings, then each display's own in the list's order.
std::span<const SettingEntry> settingsTable();
std::string environmentName(std::string_view name);

// The table's row of that name; null when there is none.
const SettingEntry* findSetting(std::string_view name);

// A yes-or-no value: 1, yes, true or on; 0, no, false or off, in any case. nullopt when it is
// neither.
std::optional<bool> parseYesNo(std::string_view value);
// A row's apply for a yes-or-no setting of a display's own: the check alone.
bool checkYesNo(std::string_view value, Settings& settings, std::string& problem);

// A setting given (name), named as it was given: the variable and its value
// (RIPPLEX_DISPLAY="window"), the settings file, line, name and value, or the command line's
// option (--display=window); its name alone when it was not given.
std::string settingLabel(const Settings& settings, std::string_view name);
// The one line of a fault in a setting given: ripplex: LABEL: problem.
std::string settingMessage(const Settings& settings, std::string_view name,
                           const std::string& problem);

// Looks a variable up; null when it is not set.
using SettingLookup = std::function<const char*(const char* name)>;

// The settings file's values: name -> the value and its line.
struct SettingsFile {
    std::string path;
    std::map<std::string, std::pair<std::string, int>, std::less<>> values;
};

// The one line of a settings file's fault: ripplex: "<path>" line N: <problem>.
std::string settingsFileMessage(const std::string& path, int line, const std::string& problem);

// Every setting of the table from the command line (the last of its options; each is checked),
// else from the environment, else from the file (if any; a value there may stand in double
// quotes), else its default. On a bad value gives nullopt and a one-line message (without
// newline) naming the option, the variable, or the file, line and name, and the value.
std::optional<Settings> readSettings(const SettingLookup& lookup, const SettingsFile* file,
                                     std::span<const OptionSetting> options, std::string& message);
inline std::optional<Settings> readSettings(const SettingLookup& lookup, const SettingsFile* file,
                                            std::string& message) {
    return readSettings(lookup, file, {}, message);
}
inline std::optional<Settings> readSettings(const SettingLookup& lookup, std::string& message) {
    return readSettings(lookup, nullptr, {}, message);
}

// The setting whose name is nearest that one (in any case: a few letters put in, taken out or
// changed), when it is near enough to be what was meant; null otherwise, and for a name longer
// than MAX_NEAR_NAME.
constexpr std::size_t MAX_NEAR_NAME = 256;
const SettingEntry* nearestSetting(std::string_view name);

// The variables of the environment envp that begin with RIPPLEX_ but are no setting's, each with
// a line saying so and naming the nearest setting's variable when one is near:
// ripplex: RIPPLEX_FULSCREEN: not a setting; did you mean RIPPLEX_FULLSCREEN?
std::vector<std::string> unknownSettingVariables(const char* const* envp);

// Where the setting came from, in words: "default", "command line: --fps=60", "environment:
// RIPPLEX_FPS", "\"/home/me/.config/ripplex/ripplex.conf\" line 3".
std::string settingSourceText(const Settings& settings, const SettingEntry& entry);

} // namespace host
