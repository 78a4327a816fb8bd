// The settings file: $XDG_CONFIG_HOME/ripplex/ripplex.conf (~/.config/ripplex/ripplex.conf by
// default), one "name = value" a line, # comments, read with libinih.
#pragma once

#include "host/settings.h"

#include <string>

namespace host {

// Where the settings file is looked for; empty when neither XDG_CONFIG_HOME nor HOME is an
// absolute path.
std::string settingsFilePath(const SettingLookup& lookup);

// Reads the file at path into file; a missing file gives no values. False with a one-line
// message (without newline) naming the file and the line for a file that cannot be read or a
// bad line: no name = value, a name not in the settings table, a name given twice, a [section].
// The values themselves are checked by readSettings.
bool readSettingsFile(const std::string& path, SettingsFile& file, std::string& message);

} // namespace host
