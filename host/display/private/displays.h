// The way to each display's module record, shared by the loader and the linked-in records.
#pragma once

#include "host/display/display_module.h"
#include "host/display/displays.h"

#include <string>

namespace host {

// The record of the display named name. The program loads it from its module
// (display_modules.cpp) the first time it is asked for (again after a failure): null, with the
// reason in error, when the module cannot be loaded. Builds that link the displays in (the
// tests) give it at once (displays_linked.cpp).
const DisplayModule* displayModule(const char* name, std::string& error);

} // namespace host
