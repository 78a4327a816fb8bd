// The machine's speed at start-up, and the notice of a headless run that nothing but a signal can
// end.
#pragma once

#include "host/settings.h"

#include <cstdint>
#include <cstdio>

namespace host {

// The passes a second the machine starts at: RIPPLEX_FPS when set, else 30 with a display and 0
// (unpaced) headless. A run that fell back to headless on its own (no display asked for, none
// reachable) with no key script, capture or recording shows nothing and ends only by a signal:
// it runs at the displays' 30 instead, and one line on `notices` says so and how to choose a
// display. RIPPLEX_DISPLAY=none is a headless run asked for: no notice, unpaced.
std::uint32_t startingSpeed(const Settings& settings, bool displayOpened, std::FILE* notices);

} // namespace host
