/*
 * Answers the host's own command-line requests: hostRequest recognises help and version in argv,
 * and the print functions write their text to the stream they are given. The option and key tables
 * serve both printHelp and the functions that hand them out, while the settings come from
 * settingsTable. Table rows and setting descriptions go through printWrapped, which tracks the
 * output column; the usage and most longer paragraphs are literals with their line breaks written
 * in.
 */
#include "host/help.h"

#include "host/terminal_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using host::HelpRow;

// The usage text in printHelp spells these options out again by hand, so a change here needs the
// same change there.
constexpr HelpRow OPTIONS[] = {
    {"-ci, -rgb", "colour-index or RGB rendering", "RGB"},
    {"-sb, -db", "single or double buffering requested", "single"},
    {"-dr, -ir", "direct or indirect rendering requested", "direct"},
    {"-grid X Y", "cells of the surface along x and y", "10 10"},
    {"-size N", "side of a checker square, in cells", "2"},
    {"-wave H", "wave height", "0.2"},
    {"-frames N", "frames in one wave period", "10"},
};

// The third field stays empty because printHelp prints the key tables without defaults.
constexpr HelpRow KEYS[] = {
    {"Esc", "quit (status 1)", ""},
    {"space", "pause and resume", ""},
    {"n", "while paused, advance one frame", ""},
    {"a", "automatic rotation on and off", ""},
    {"c", "texture stage: off, object-linear bands, eye-linear bands, off", ""},
    {"d", "depth test on and off", ""},
    {"l", "lighting on and off", ""},
    {"s", "smooth and flat shading", ""},
};

constexpr HelpRow HOST_KEYS[] = {
    {"F12 or F5", "write a screenshot into the pictures folder", ""},
    {"F9 or F6", "start and stop a recording into the pictures folder", ""},
    {"F11 or F8", "show and hide the palette view", ""},
    {"Alt+Enter or F7", "full screen on and off (window, Wayland, the page)", ""},
};

constexpr int WIDTH = 80;

// text from column `column` on, its words wrapped within WIDTH, the lines after the first
// indented to `indent`.
void printWrapped(std::FILE* out, std::string_view text, int column, int indent) {
    // The first word is written wherever the caller left the column, even if it runs past WIDTH. A
    // later word moves to a new line when it and its space do not fit: from column 74 a word of
    // five letters ends at 80 and stays, one of six wraps. Words are never split, so one longer
    // than a line overruns it. Empty text still ends the line.
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        // The last word has no space after it, so the step is held to what remains; removing more
        // than the view holds is undefined.
        text.remove_prefix(std::min(end + 1, text.size()));
        const int length = static_cast<int>(word.size());
        if (!first && column + 1 + length > WIDTH) {
            std::fprintf(out, "\n%*s", indent, "");
            column = indent;
        } else if (!first) {
            std::fputc(' ', out);
            column += 1;
        }
        std::fwrite(word.data(), 1, word.size(), out);
        column += length;
        first = false;
    }
    std::fputc('\n', out);
}

void printRows(std::FILE* out, std::span<const HelpRow> rows, bool withDefault) {
    // Two spaces, a name padded to 16 and one space put the meaning at column 19, the 2 +
    // NAME_COLUMNS passed to printWrapped. A name longer than 16 would push the text right without
    // the wrapping knowing.
    constexpr int NAME_COLUMNS = 17;
    for (const HelpRow& row : rows) {
        std::fprintf(out, "  %-*.*s ", NAME_COLUMNS - 1, static_cast<int>(row.name.size()),
                     row.name.data());
        std::string text(row.meaning);
        if (withDefault) {
            text += " (default " + std::string(row.fallback) + ")";
        }
        printWrapped(out, text, 2 + NAME_COLUMNS, 2 + NAME_COLUMNS);
    }
}

// A setting's option on the command line: --record-frames (and --no-fullscreen for a yes or no).
std::string optionName(std::string_view name) {
    std::string option = "--" + std::string(name);
    std::replace(option.begin(), option.end(), '_', '-');
    return option;
}

void printSettings(std::FILE* out) {
    constexpr int INDENT = 6;
    for (const host::SettingEntry& entry : host::settingsTable()) {
        const std::string option = optionName(entry.name);
        std::string head = "  " + option;
        // substr(2) drops the dashes optionName put in front, so "--fullscreen" is followed by ",
        // --no-fullscreen".
        if (entry.yesOrNo) {
            head += ", --no-" + option.substr(2);
        }
        head += ", " + host::environmentName(entry.name) + ": ";
        std::fputs(head.c_str(), out);
        // The heading is already on the line, so its length is the starting column; only the
        // continuation lines use INDENT. printWrapped ends the line, and the summary then starts
        // on its own, indented by hand.
        printWrapped(out, entry.values, static_cast<int>(head.size()), INDENT);
        std::fprintf(out, "%*s", INDENT, "");
        printWrapped(out, std::string(entry.summary) + "; default " + std::string(entry.fallback),
                     INDENT, INDENT);
    }
}

} // namespace

namespace host {

// The span refers to a table with static storage, so callers may keep it for the whole run.
std::span<const HelpRow> commandLineOptions() {
    return OPTIONS;
}

std::span<const HelpRow> programKeys() {
    return KEYS;
}

std::span<const HelpRow> hostKeys() {
    return HOST_KEYS;
}

HostRequest hostRequest(int argc, char** argv) {
    // Two means the program's name and one argument. Leaving here for any other count also keeps
    // argv[1] from being read when there is none.
    if (argc != 2) {
        return HostRequest::none;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        return HostRequest::help;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        return HostRequest::version;
    }
    return HostRequest::none;
}

void printHelp(std::FILE* out, const std::string& settingsFile) {
    std::fputs("Usage: ripplex [--SETTING=VALUE ...] [-ci | -rgb] [-sb | -db] [-dr | -ir]\n"
               "               [-grid X Y] [-size N] [-wave H] [-frames N]\n"
               "       ripplex [--SETTING=VALUE ...] --settings\n"
               "       ripplex --help | -h | --version\n"
               "A rippling, lit checkerboard animated on an emulated DOS PC with VGA.\n\n"
               "Options:\n",
               out);
    printRows(out, OPTIONS, true);
    std::fputs("\nKeys:\n", out);
    printRows(out, KEYS, false);
    std::fputs("\nThe host's keys (the program does not see them):\n", out);
    printRows(out, HOST_KEYS, false);
    std::fputs("\nSettings: each on the command line as --NAME=VALUE or --NAME VALUE (a yes or\n"
               "no one also as --NAME or --no-NAME; -- ends them), in the environment as\n"
               "RIPPLEX_NAME=VALUE, or in the settings file as name = value. The command line\n"
               "wins over the environment, the environment over the file. ripplex --settings\n"
               "shows each one's value and where it came from.\n",
               out);
    printSettings(out);
    std::fputc('\n', out);
    // The joined string is a temporary that lives until the call returns, which is long enough for
    // the view printWrapped takes. A path without spaces counts as one word and is not broken, so
    // it can be copied from the output.
    printWrapped(out,
                 "The settings file: $XDG_CONFIG_HOME/ripplex/ripplex.conf, else "
                 "~/.config/ripplex/ripplex.conf (here: " +
                     (settingsFile.empty() ? std::string("none: neither is set") : settingsFile) +
                     "), one name = value a line, the names above without -- and with _ for - "
                     "(capture = shot.png, record_frames = 300); a line beginning with # or ; is a "
                     "comment, and so is the rest of a line from \" ;\".",
                 0, 0);
    std::fputs("\nFiles: screenshots (ripplex-0001.png, ...) and recordings by key\n"
               "(ripplex-0001.gif, ...) go to RIPPLEX_PICTURES, by default the Ripplex folder in\n"
               "$XDG_PICTURES_DIR (from ~/.config/user-dirs.dirs), else ~/Pictures/Ripplex,\n"
               "made when first needed; never over an existing file.\n"
               "\nExit status: 0 for --help, --version and --settings; 1 the program's own end\n"
               "(Esc, a bad option, out of memory); 2 a bad setting; 3 a capture, recording or\n"
               "screenshot not written; 128+N the signal N.\n",
               out);
}

void printSettingsInForce(std::FILE* out, const Settings& settings) {
    for (const SettingEntry& entry : settingsTable()) {
        const auto given = settings.given.find(entry.name);
        // A given value is quoted, so an empty one shows as "" and differs from a default, which
        // is printed bare. It is escaped because it comes from the user and could hold control
        // characters the terminal would act on.
        const std::string value = given != settings.given.end()
                                      ? "\"" + escapeForTerminal(given->second.value) + "\""
                                      : std::string(entry.fallback);
        // The name is a view with a length and no promised terminator, hence the explicit
        // precision.
        std::fprintf(out, "%.*s = %s  (%s)\n", static_cast<int>(entry.name.size()),
                     entry.name.data(), value.c_str(), settingSourceText(settings, entry).c_str());
    }
}

// As GNU programs give it: the version, the copyright line (LICENSE's), the licence's name.
void printVersion(std::FILE* out) {
    // RIPPLEX_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    std::fputs("ripplex " RIPPLEX_VERSION "\n"
               "Copyright (C) 2026-2027 The Ripplex developers\n"
               "License MIT (Expat): <https://spdx.org/licenses/MIT.html>\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n",
               out);
}

} // namespace host
