/*
 * Turns the RIPPLEX_ environment variables into a Settings value, or into one printable line about
 * the first bad one. The variables are checked one after another; an unset one keeps its default,
 * and a bad one ends the reading, so no half-filled Settings is returned. Values quoted in a
 * message go through escapeForTerminal.
 */
#include "settings.h"

#include <cstdio>

namespace {

// Only value is escaped here; a problem text that quotes user input must be escaped by the caller.
std::string describe(const char* name, std::string_view value, std::string_view problem) {
    return std::string("ripplex: ") + name + "=\"" + pc::escapeForTerminal(value) +
           "\": " + std::string(problem);
}

// Accepts plain decimal digits only: "007" gives 7, while "", "0", "+5" and "64M" give nothing.
std::optional<std::uint64_t> parseMemory(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value is still small before the next multiplication and a
        // long run of digits cannot overflow.
        if (value > pc::MAX_MEMORY_MIB) {
            return std::nullopt;
        }
    }
    if (value < 1) {
        return std::nullopt;
    }
    return value;
}

} // namespace

namespace pc {

std::string escapeForTerminal(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up are not negative in the comparisons and the table
        // index.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Two digits for each byte: 0x1B becomes \x1b, from 1 and 11.
            escaped += "\\x";
            escaped += hex[byte >> 4];
            escaped += hex[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<Settings> readSettings(const SettingLookup& lookup, std::string& message) {
    Settings settings;
    if (const char* value = lookup("RIPPLEX_DISPLAY")) {
        std::string_view name = value;
        if (name == "none") {
            settings.display = DisplayKind::none;
        } else if (name == "window") {
            settings.display = DisplayKind::window;
        } else if (name == "terminal") {
            settings.display = DisplayKind::terminal;
        } else {
            message =
                describe("RIPPLEX_DISPLAY", name, "unknown display (use none, window or terminal)");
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
        // An unset variable also leaves capturePath empty, so a variable set to nothing has to be
        // refused here to be told apart.
        if (*value == '\0') {
            message = describe("RIPPLEX_CAPTURE", value, "empty path");
            return std::nullopt;
        }
        settings.capturePath = value;
    }
    if (const char* value = lookup("RIPPLEX_MEMORY")) {
        std::optional<std::uint64_t> mebibytes = parseMemory(value);
        if (!mebibytes) {
            message = describe("RIPPLEX_MEMORY", value, "not a size in MiB from 1 to 1048576");
            return std::nullopt;
        }
        settings.memoryMiB = *mebibytes;
    }
    return settings;
}

} // namespace pc
