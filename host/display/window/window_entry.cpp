// The window display's line of the list of displays: what the program knows of it before its
// module is loaded.
#include "host/display/displays.h"
#include "host/display/window/display_window.h"

namespace {

constexpr host::SettingEntry WINDOW_SETTINGS[] = {host::FULL_SCREEN_SETTING};

} // namespace

namespace host::listed {

extern const DisplayEntry window;
const DisplayEntry window{"window", DisplayKind::automatic, "graphical display",
                          windowDisplayMayBeInReach, WINDOW_SETTINGS};

} // namespace host::listed
