// The list of displays, and the way to each one's module record.
#pragma once

#include "host/display/display_module.h"
#include "host/settings.h"

#include <string>

namespace host {

// One line a display: the setting that asks for it, its name (its module is NAME.so, its
// record's name is NAME), and whether it may be had here, asked before its module is loaded.
// In this order the automatic choice tries them.
struct DisplayEntry {
    DisplayKind kind;
    const char* name;
    bool (*reachable)();
};
extern const DisplayEntry DISPLAYS[];
extern const std::size_t DISPLAY_COUNT;

// The record of the display named name. The program loads it from its module
// (display_modules.cpp) the first time it is asked for (again after a failure): null, with the
// reason in error, when the module cannot be loaded. Builds that link the displays in (the
// tests) give it at once (displays_linked.cpp).
const DisplayModule* displayModule(const char* name, std::string& error);

} // namespace host
