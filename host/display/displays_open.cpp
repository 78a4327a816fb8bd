// Opening the display the settings ask for from its module, and a failed start told there.
#include "host/display/displays.h"

#include "host/display/private/displays.h"
#include "host/terminal_text.h"

#include <cstdio>

namespace host {

namespace {

// The display from its module's maker: null with the reason when its module cannot be loaded
// (moduleFailed) or the display cannot be opened.
std::unique_ptr<Display> openFrom(const DisplayEntry& entry, const DisplayOptions& options,
                                  std::string& message, bool& moduleFailed) {
    std::string error;
    const DisplayModule* module = displayModule(entry.name, error);
    moduleFailed = module == nullptr;
    if (moduleFailed) {
        message = std::string("cannot load the ") + entry.name + " display (" +
                  escapeForTerminal(error) + ")";
        return nullptr;
    }
    return module->make(options, message);
}

// What the display's maker is given: the picture's shape and its own settings in force.
DisplayOptions optionsFor(const DisplayEntry& entry, const Settings& settings) {
    DisplayOptions options;
    options.squarePixels = settings.squarePixels;
    options.integerScale = settings.integerScale;
    for (const SettingEntry& own : entry.settings) {
        const auto given = settings.given.find(own.name);
        options.own.emplace(own.name, given != settings.given.end() ? given->second.value
                                                                    : std::string(own.fallback));
    }
    return options;
}

} // namespace

bool openDisplay(const Settings& settings, std::unique_ptr<Display>& display,
                 std::string& message) {
    display = nullptr;
    bool moduleFailed = false;
    if (settings.display == NO_DISPLAY) {
        return true;
    }
    if (settings.display == AUTOMATIC_DISPLAY) {
        // A module only where its display may be in reach. A module that cannot be loaded is a
        // broken installation: said, then passed over as a display that cannot be opened here.
        for (const DisplayEntry* entry : displayList()) {
            if (entry->kind != DisplayKind::automatic || !entry->reachable()) {
                continue;
            }
            display = openFrom(*entry, optionsFor(*entry, settings), message, moduleFailed);
            if (moduleFailed) {
                std::fprintf(stderr, "ripplex: %s\n", message.c_str());
            }
            if (display) {
                break;
            }
        }
        message.clear();
        return true; // headless when none can be had
    }
    const DisplayEntry* entry = findDisplay(settings.display);
    if (entry == nullptr) {
        message = settingMessage(settings, "display", "unknown display");
        return false;
    }
    display = openFrom(*entry, optionsFor(*entry, settings), message, moduleFailed);
    if (!display) {
        message = settingMessage(settings, "display", message);
    }
    return display != nullptr;
}

bool tellStartFailure(std::string_view asked, const std::string& message) {
    for (const DisplayEntry* entry : displayList()) {
        const bool chosen =
            asked == entry->name || (asked == AUTOMATIC_DISPLAY &&
                                     entry->kind == DisplayKind::automatic && entry->reachable());
        if (!chosen) {
            continue;
        }
        std::string error;
        const DisplayModule* module = displayModule(entry->name, error);
        if (module != nullptr && module->tellStartFailure != nullptr &&
            module->tellStartFailure(message.c_str())) {
            return true;
        }
        if (asked != AUTOMATIC_DISPLAY) {
            break;
        }
    }
    return false;
}

} // namespace host
