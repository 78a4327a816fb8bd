#include "host/help.h"

#include <cstring>
#include <string>

namespace {

using host::HelpRow;

constexpr HelpRow OPTIONS[] = {
    {"-ci, -rgb", "colour-index or RGB rendering", "RGB"},
    {"-sb, -db", "single or double buffering requested", "single"},
    {"-dr, -ir", "direct or indirect rendering requested", "direct"},
    {"-grid X Y", "cells of the surface along x and y", "10 10"},
    {"-size N", "side of a checker square, in cells", "2"},
    {"-wave H", "wave height", "0.2"},
    {"-frames N", "frames in one wave period", "10"},
};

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
    {"Alt+Enter or F7", "full screen on and off (window)", ""},
};

void printRows(std::FILE* out, std::span<const HelpRow> rows, bool withDefault) {
    for (const HelpRow& row : rows) {
        std::fprintf(out, "  %-16.*s %.*s", static_cast<int>(row.name.size()), row.name.data(),
                     static_cast<int>(row.meaning.size()), row.meaning.data());
        if (withDefault) {
            std::fprintf(out, " (default %.*s)", static_cast<int>(row.fallback.size()),
                         row.fallback.data());
        }
        std::fputc('\n', out);
    }
}

void printSettings(std::FILE* out) {
    for (const host::SettingEntry& entry : host::settingsTable()) {
        const std::string variable = host::environmentName(entry.name);
        std::fprintf(out, "  %-21s %.*s; %.*s; default %.*s\n", variable.c_str(),
                     static_cast<int>(entry.summary.size()), entry.summary.data(),
                     static_cast<int>(entry.values.size()), entry.values.data(),
                     static_cast<int>(entry.fallback.size()), entry.fallback.data());
    }
}

} // namespace

namespace host {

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
    std::fputs("Usage: ripplex [-ci | -rgb] [-sb | -db] [-dr | -ir] [-grid X Y] [-size N]\n"
               "               [-wave H] [-frames N]\n"
               "       ripplex --help | -h | --version\n"
               "A rippling, lit checkerboard animated on an emulated DOS PC with VGA.\n\n"
               "Options:\n",
               out);
    printRows(out, OPTIONS, true);
    std::fputs("\nKeys:\n", out);
    printRows(out, KEYS, false);
    std::fputs("\nThe host's keys (the program does not see them):\n", out);
    printRows(out, HOST_KEYS, false);
    std::fputs("\nSettings, from the environment or the settings file (the environment wins):\n",
               out);
    printSettings(out);
    std::fprintf(out,
                 "\nThe settings file: $XDG_CONFIG_HOME/ripplex/ripplex.conf, else\n"
                 "~/.config/ripplex/ripplex.conf (here: %s), one name = value a line, the\n"
                 "names above in lower case without RIPPLEX_ (capture = shot.png); a line\n"
                 "beginning with # or ; is a comment, and so is the rest of a line from \" ;\".\n",
                 settingsFile.empty() ? "none: neither is set" : settingsFile.c_str());
    std::fputs("\nFiles: screenshots (ripplex-0001.png, ...) and recordings by key\n"
               "(ripplex-0001.gif, ...) go to RIPPLEX_PICTURES, by default the Ripplex folder in\n"
               "$XDG_PICTURES_DIR (from ~/.config/user-dirs.dirs), else ~/Pictures/Ripplex,\n"
               "made when first needed; never over an existing file.\n"
               "\nExit status: 0 for --help and --version; 1 the program's own end (Esc, a bad\n"
               "option, out of memory); 2 a bad setting; 3 a capture, recording or screenshot\n"
               "not written; 128+N the signal N.\n",
               out);
}

// As GNU programs give it: the version, the copyright line (LICENSE's), the licence's name.
void printVersion(std::FILE* out) {
    std::fputs("ripplex " RIPPLEX_VERSION "\n"
               "Copyright (C) 2026-2027 The Ripplex developers\n"
               "License MIT (Expat): <https://spdx.org/licenses/MIT.html>\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n",
               out);
}

} // namespace host
