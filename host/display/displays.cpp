// The displays this build offers: the list (RIPPLEX_DISPLAY_LIST, LISTED(NAME) for each line of
// displays.list, from host/display/CMakeLists.txt). Opening one is displays_open.cpp's, apart, so
// that what reads only the list (the settings) needs no display's code, and host no display's
// records (host_start, host/CMakeLists.txt).
#include "host/display/displays.h"

#include <iterator>
#include <vector>

// Each display's line, defined in its folder's NAME_entry.cpp.
namespace host::listed {
#define LISTED(name) extern const DisplayEntry name;
RIPPLEX_DISPLAY_LIST
#undef LISTED
} // namespace host::listed

namespace host {

namespace {

#define LISTED(name) &listed::name,
const DisplayEntry* const DISPLAYS[] = {RIPPLEX_DISPLAY_LIST};
#undef LISTED

// The words joined as a list: "a, b or c".
std::string joined(const std::vector<std::string>& words, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
    }
    return text;
}

} // namespace

std::span<const DisplayEntry* const> displayList() {
    return DISPLAYS;
}

const DisplayEntry* findDisplay(std::string_view name) {
    for (const DisplayEntry* entry : DISPLAYS) {
        if (entry->name == name) {
            return entry;
        }
    }
    return nullptr;
}

std::string displayChoices() {
    std::vector<std::string> names{AUTOMATIC_DISPLAY};
    for (const DisplayEntry* entry : DISPLAYS) {
        names.emplace_back(entry->name);
    }
    names.emplace_back(NO_DISPLAY);
    return joined(names, " or ");
}

std::string automaticChoice() {
    std::vector<std::string> names;
    for (const DisplayEntry* entry : DISPLAYS) {
        if (entry->kind == DisplayKind::automatic) {
            names.emplace_back(entry->name);
        }
    }
    names.emplace_back(NO_DISPLAY);
    std::string text = std::string(AUTOMATIC_DISPLAY) + ": ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", else ") + names[i];
    }
    return text;
}

} // namespace host
