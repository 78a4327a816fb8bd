// The Wayland display's line of the list of displays: what the program knows of it before its
// module is loaded. First in the list, it is tried before the window only where no X is wanted.
#include "host/display/displays.h"
#include "host/display/wayland/display_wayland.h"

namespace {

constexpr host::SettingEntry WAYLAND_SETTINGS[] = {host::FULL_SCREEN_SETTING};

} // namespace

namespace host::listed {

extern const DisplayEntry wayland;
const DisplayEntry wayland{"wayland", DisplayKind::automatic, "graphical display",
                           waylandDisplayReachable, WAYLAND_SETTINGS};

} // namespace host::listed
