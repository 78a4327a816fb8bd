// Reading the settings from a made-up environment instead of the process's own.
#pragma once

#include "host/settings.h"

#include <map>
#include <optional>
#include <string>

using Environment = std::map<std::string, std::string>;

inline std::optional<host::Settings> readFrom(const Environment& env, std::string& message) {
    return host::readSettings(
        [&](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        },
        message);
}
