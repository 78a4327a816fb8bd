#include "host/settings.h"

#include "host/key_script/key_script.h"
#include "host/key_script/key_script_file.h"
#include "host/pacing.h"
#include "host/parse_digits.h"
#include "host/terminal_text.h"

#include <cstdio>
#include <utility>

namespace {

std::string describe(const char* name, std::string_view value, std::string_view problem) {
    return std::string("ripplex: ") + name + "=" + host::quoteForTerminal(value) + ": " +
           std::string(problem);
}

// One of two words: false for the first, true for the second.
std::optional<bool> parseChoice(std::string_view text, std::string_view no, std::string_view yes) {
    if (text == no) {
        return false;
    }
    if (text == yes) {
        return true;
    }
    return std::nullopt;
}

// The value that text names in a table of names and values; null for a name not there.
template <typename T, std::size_t N>
const T* findNamed(std::string_view text, const std::pair<std::string_view, T> (&table)[N]) {
    for (const auto& [name, value] : table) {
        if (name == text) {
            return &value;
        }
    }
    return nullptr;
}

} // namespace

namespace host {

std::optional<Settings> readSettings(const SettingLookup& lookup, std::string& message) {
    Settings settings;
    static constexpr std::pair<std::string_view, DisplayKind> DISPLAYS[] = {
        {"auto", DisplayKind::automatic},
        {"none", DisplayKind::none},
        {"window", DisplayKind::window},
        {"terminal", DisplayKind::terminal},
    };
    if (const char* value = lookup("RIPPLEX_DISPLAY")) {
        const DisplayKind* kind = findNamed(value, DISPLAYS);
        if (kind == nullptr) {
            message = describe("RIPPLEX_DISPLAY", value,
                               "unknown display (use auto, none, window or terminal)");
            return std::nullopt;
        }
        settings.display = *kind;
    }
    static constexpr std::pair<std::string_view, std::optional<TerminalProtocol>> PROTOCOLS[] = {
        {"auto", std::nullopt},
        {"symbols", TerminalProtocol::symbols},
        {"sixel", TerminalProtocol::sixel},
        {"kitty", TerminalProtocol::kitty},
        {"iterm2", TerminalProtocol::iterm2},
    };
    if (const char* value = lookup("RIPPLEX_TERMINAL")) {
        const std::optional<TerminalProtocol>* protocol = findNamed(value, PROTOCOLS);
        if (protocol == nullptr) {
            message =
                describe("RIPPLEX_TERMINAL", value,
                         "unknown terminal graphics (use auto, symbols, sixel, kitty or iterm2)");
            return std::nullopt;
        }
        settings.terminalProtocol = *protocol;
    }
    if (const char* value = lookup("RIPPLEX_KEYS")) {
        std::string text = value;
        if (std::optional<std::string> path = keyScriptFilePath(value)) {
            std::string reason;
            if (!readKeyScriptFile(*path, text, reason)) {
                message = describe("RIPPLEX_KEYS", value, "cannot read the script: " + reason);
                return std::nullopt;
            }
        }
        std::string badToken;
        std::optional<pc::KeyScript> script = parseKeyScript(text, badToken);
        if (!script) {
            message = describe("RIPPLEX_KEYS", value,
                               "bad key " + host::quoteForTerminal(badToken) +
                                   " (use a character, a key name, #0 to #255 or +N)");
            return std::nullopt;
        }
        settings.keys = std::move(*script);
    }
    if (const char* value = lookup("RIPPLEX_KEYLOG")) {
        if (*value == '\0') {
            message = describe("RIPPLEX_KEYLOG", value, "empty path");
            return std::nullopt;
        }
        settings.keyLogPath = value;
    }
    if (const char* value = lookup("RIPPLEX_CAPTURE")) {
        if (*value == '\0') {
            message = describe("RIPPLEX_CAPTURE", value, "empty path");
            return std::nullopt;
        }
        settings.capturePath = value;
    }
    if (const char* value = lookup("RIPPLEX_MEMORY")) {
        std::optional<std::uint32_t> mebibytes = parseDigits(value, 1, pc::MAX_MEMORY_MIB);
        if (!mebibytes) {
            message = describe("RIPPLEX_MEMORY", value, "not a size in MiB from 1 to 1048576");
            return std::nullopt;
        }
        settings.memoryMiB = *mebibytes;
    }
    if (const char* value = lookup("RIPPLEX_FPS")) {
        settings.fps = parseDigits(value, 0, MAX_FPS);
        if (!settings.fps) {
            message = describe("RIPPLEX_FPS", value,
                               "not a number of passes a second from 0 (unpaced) to 1000");
            return std::nullopt;
        }
    }
    if (const char* value = lookup("RIPPLEX_RECORD")) {
        if (*value == '\0') {
            message = describe("RIPPLEX_RECORD", value, "empty path");
            return std::nullopt;
        }
        settings.recordPath = value;
    }
    if (const char* value = lookup("RIPPLEX_RECORD_FRAMES")) {
        std::optional<std::uint32_t> frames = parseDigits(value, 1, MAX_RECORD_FRAMES);
        if (!frames) {
            message =
                describe("RIPPLEX_RECORD_FRAMES", value, "not a number of frames from 1 to 100000");
            return std::nullopt;
        }
        settings.recordFrames = *frames;
    }
    struct Choice {
        const char* name;
        const char* no;
        const char* yes;
        bool& setting;
    };
    const Choice choices[] = {
        {"RIPPLEX_ASPECT", "0", "1", settings.aspect},
        {"RIPPLEX_PIXELS", "4:3", "square", settings.squarePixels},
        {"RIPPLEX_SCALE", "fit", "integer", settings.integerScale},
    };
    for (const Choice& choice : choices) {
        if (const char* value = lookup(choice.name)) {
            std::optional<bool> chosen = parseChoice(value, choice.no, choice.yes);
            if (!chosen) {
                message = describe(choice.name, value,
                                   std::string("use ") + choice.no + " or " + choice.yes);
                return std::nullopt;
            }
            choice.setting = *chosen;
        }
    }
    return settings;
}

} // namespace host
