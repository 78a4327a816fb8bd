// The displays linked into the program itself (the tests): no module to load. Each display's
// record is there under a name of its own; RIPPLEX_LINKED_DISPLAYS, set by
// host/display/CMakeLists.txt, is LINKED(NAME) for each display folder.
#include "host/display/private/displays.h"

#include <cstring>

#define LINKED(name) extern "C" const host::DisplayModule* RIPPLEX_DISPLAY_RECORD_NAME(name)();
RIPPLEX_LINKED_DISPLAYS
#undef LINKED

namespace host {

const DisplayModule* displayModule(const char* name, std::string& error) {
#define LINKED(name) RIPPLEX_DISPLAY_RECORD_NAME(name),
    static const DisplayModule* (*const records[])() = {RIPPLEX_LINKED_DISPLAYS};
#undef LINKED
    for (const auto record : records) {
        if (std::strcmp(record()->name, name) == 0) {
            return record();
        }
    }
    error = std::string("no ") + name + " display in this build";
    return nullptr;
}

} // namespace host
