// The displays this build offers.
#include "settings.h"

namespace pc {

// Only none succeeds, leaving display null for a headless run; window and terminal return false
// with message set to the reason, which the caller prints.
bool openDisplay(DisplayKind kind, std::unique_ptr<Display>& display, std::string& message) {
    display = nullptr;
    switch (kind) {
    case DisplayKind::none:
        return true;
    case DisplayKind::window:
        message = "ripplex: RIPPLEX_DISPLAY=\"window\": not available in this build";
        return false;
    case DisplayKind::terminal:
        message = "ripplex: RIPPLEX_DISPLAY=\"terminal\": not available in this build";
        return false;
    }
    return false;
}

} // namespace pc
