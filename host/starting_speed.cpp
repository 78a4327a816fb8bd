/*
 * Picks the pacing rate from whether a display opened and whether the run has any script or output
 * file; a set fps wins in every branch, so only the default and the notice differ.
 */
#include "host/starting_speed.h"

#include "host/pacing.h"

#include <string>

namespace host {

std::uint32_t startingSpeed(const Settings& settings, bool displayOpened, std::FILE* notices) {
    if (displayOpened) {
        return settings.fps.value_or(DEFAULT_DISPLAY_FPS);
    }
    const bool unattended = settings.display == DisplayKind::automatic && settings.keys.empty() &&
                            settings.capturePath.empty() && settings.recordPath.empty();
    if (!unattended) {
        return settings.fps.value_or(0);
    }
    // A set fps of 0 is still a value, so it stays 0 and the notice says unpaced.
    const std::uint32_t speed = settings.fps.value_or(DEFAULT_DISPLAY_FPS);
    std::fprintf(notices,
                 "ripplex: no graphical display or terminal here: running headless, showing "
                 "nothing, %s, until a signal ends it (choose with RIPPLEX_DISPLAY=window, "
                 "terminal or none)\n",
                 speed == 0 ? "unpaced" : (std::to_string(speed) + " passes a second").c_str());
    std::fflush(notices);
    return speed;
}

} // namespace host
