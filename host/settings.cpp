#include "settings.h"

#include "pacing.h"
#include "parse.h"
#include "terminal_text.h"

#include <cstdio>

namespace {

std::string describe(const char* name, std::string_view value, std::string_view problem) {
    return std::string("ripplex: ") + name + "=\"" + pc::escapeForTerminal(value) +
           "\": " + std::string(problem);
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

} // namespace

namespace pc {

std::optional<Settings> readSettings(const SettingLookup& lookup, std::string& message) {
    Settings settings;
    if (const char* value = lookup("RIPPLEX_DISPLAY")) {
        std::string_view name = value;
        if (name == "auto") {
            settings.display = DisplayKind::automatic;
        } else if (name == "none") {
            settings.display = DisplayKind::none;
        } else if (name == "window") {
            settings.display = DisplayKind::window;
        } else if (name == "terminal") {
            settings.display = DisplayKind::terminal;
        } else {
            message = describe("RIPPLEX_DISPLAY", name,
                               "unknown display (use auto, none, window or terminal)");
            return std::nullopt;
        }
    }
    if (const char* value = lookup("RIPPLEX_TERMINAL")) {
        std::string_view name = value;
        if (name == "auto") {
            settings.terminalProtocol.reset();
        } else if (name == "symbols") {
            settings.terminalProtocol = TerminalProtocol::symbols;
        } else if (name == "sixel") {
            settings.terminalProtocol = TerminalProtocol::sixel;
        } else if (name == "kitty") {
            settings.terminalProtocol = TerminalProtocol::kitty;
        } else if (name == "iterm2") {
            settings.terminalProtocol = TerminalProtocol::iterm2;
        } else {
            message =
                describe("RIPPLEX_TERMINAL", name,
                         "unknown terminal graphics (use auto, symbols, sixel, kitty or iterm2)");
            return std::nullopt;
        }
    }
    if (const char* value = lookup("RIPPLEX_KEYS")) {
        std::string badToken;
        std::optional<KeyScript> script = parseKeyScript(value, badToken);
        if (!script) {
            message = describe("RIPPLEX_KEYS", value,
                               "bad key \"" + escapeForTerminal(badToken) +
                                   "\" (use a character, a key name, #0 to #255 or +N)");
            return std::nullopt;
        }
        settings.keys = std::move(*script);
    }
    if (const char* value = lookup("RIPPLEX_CAPTURE")) {
        if (*value == '\0') {
            message = describe("RIPPLEX_CAPTURE", value, "empty path");
            return std::nullopt;
        }
        settings.capturePath = value;
    }
    if (const char* value = lookup("RIPPLEX_MEMORY")) {
        std::optional<std::uint32_t> mebibytes = pc::parseDigits(value, 1, pc::MAX_MEMORY_MIB);
        if (!mebibytes) {
            message = describe("RIPPLEX_MEMORY", value, "not a size in MiB from 1 to 1048576");
            return std::nullopt;
        }
        settings.memoryMiB = *mebibytes;
    }
    if (const char* value = lookup("RIPPLEX_FPS")) {
        settings.fps = pc::parseDigits(value, 0, MAX_FPS);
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
        std::optional<std::uint32_t> frames = pc::parseDigits(value, 1, MAX_RECORD_FRAMES);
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

} // namespace pc
