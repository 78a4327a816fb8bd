// The list of displays, and choosing and opening the one the settings ask for. Each display
// declares itself in its own folder (NAME/NAME_entry.cpp, built into the program: its name, its
// kind, its own settings); host/display/displays.list names it once, in the order the automatic
// choice tries the displays. The settings table, --help and the start-up notice read the list.
#pragma once

#include "host/display/display.h"
#include "host/settings.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace host {

// automatic: the automatic choice tries it where it is in reach; byName: only when the display
// setting names it.
enum class DisplayKind { automatic, byName };

// A display's line of the list.
struct DisplayEntry {
    const char* name; // the display setting's value; its module is NAME.so, its folder NAME/
    DisplayKind kind;
    const char* needs; // automatic: what it needs here, for the notice ("graphical display")
    // automatic: whether it may be had here, from the environment alone, asked before its module
    // is loaded (so that the automatic choice loads no module that cannot work).
    bool (*reachable)();
    std::span<const SettingEntry> settings; // its own settings, which only it reads
};

// The full-screen setting, which the displays with a window of the desktop's share: one row of
// the settings table, the first listed display's.
inline constexpr SettingEntry FULL_SCREEN_SETTING{
    "fullscreen", "yes or no", "no", "yes: the window starts in full screen", checkYesNo, true};

// Every display, in the list's order.
std::span<const DisplayEntry* const> displayList();
// The display of that name; null when the list has none.
const DisplayEntry* findDisplay(std::string_view name);
// The display setting's values, for its help and messages: "auto, window, ... or none".
std::string displayChoices();
// What auto does: "auto: window, else terminal, else none".
std::string automaticChoice();

// The display the settings ask for: null for none. False with a one-line message when that
// display cannot be opened here, naming the display setting as it was given.
bool openDisplay(const Settings& settings, std::unique_ptr<Display>& display, std::string& message);

// Why the program cannot start, shown by the display the display setting asks for (asked: its
// value, or auto: the first of the automatic ones in reach) where that display has a way to show
// it (a message box of the desktop), waiting until the user has read it. False where none could.
bool tellStartFailure(std::string_view asked, const std::string& message);

} // namespace host
