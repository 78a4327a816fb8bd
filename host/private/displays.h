// Choosing and opening the display the settings ask for.
#pragma once

#include "display.h"
#include "settings.h"

#include <memory>
#include <string>

namespace pc {

// The display the settings ask for: null for none. False with a one-line message when that
// display cannot be opened here.
bool openDisplay(const Settings& settings, std::unique_ptr<Display>& display, std::string& message);

} // namespace pc
