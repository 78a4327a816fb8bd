// Choosing and opening the display the settings ask for.
#pragma once

#include "host/display/display.h"
#include "host/settings.h"

#include <memory>
#include <string>

namespace host {

// The display the settings ask for: null for none. False with a one-line message when that
// display cannot be opened here.
bool openDisplay(const Settings& settings, std::unique_ptr<Display>& display, std::string& message);

} // namespace host
