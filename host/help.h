// What ripplex --help and --version print: the command line, the keys, every setting of the
// settings table, where files go, the exit statuses.
#pragma once

#include "host/settings.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace host {

// A row of the help's tables: an option, a key or a host key.
struct HelpRow {
    std::string_view name;
    std::string_view meaning;
    std::string_view fallback; // options only: the default
};
std::span<const HelpRow> commandLineOptions();
std::span<const HelpRow> programKeys();
std::span<const HelpRow> hostKeys();

// Which of the host's own arguments argv holds: --help or -h, --version, or none. They count
// only as the one argument; with others the program sees them as it always did.
enum class HostRequest { none, help, version };
HostRequest hostRequest(int argc, char** argv);

// The whole help, for the settings file at settingsFile (empty: none looked for).
void printHelp(std::FILE* out, const std::string& settingsFile);
void printVersion(std::FILE* out);
// --settings: every setting, its value in force (in quotes when given, else the default) and
// where it came from, one line each: fps = "60"  (command line: --fps=60).
void printSettingsInForce(std::FILE* out, const Settings& settings);

} // namespace host
