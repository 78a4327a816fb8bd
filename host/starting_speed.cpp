/*
 * Settles the starting speed by elimination: an opened display first, then a headless run that was
 * asked for or has work to do, and last the headless run nobody chose, which alone writes a
 * notice.
 */
#include "host/starting_speed.h"

#include "host/display/displays.h"
#include "host/pacing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace host {

std::uint32_t startingSpeed(const Settings& settings, bool displayOpened, std::FILE* notices) {
    if (displayOpened) {
        return settings.fps.value_or(DEFAULT_DISPLAY_FPS);
    }
    // An explicit auto counts the same as an unset display, since both leave the same text here.
    const bool unattended = settings.display == AUTOMATIC_DISPLAY && settings.keys.empty() &&
                            settings.capturePath.empty() && settings.recordPath.empty();
    if (!unattended) {
        return settings.fps.value_or(0);
    }
    // What the automatic choice looked for (each need once: two displays may need the same),
    // and the displays it could have had.
    std::string needs, names;
    std::vector<std::string_view> said;
    for (const DisplayEntry* entry : displayList()) {
        if (entry->kind == DisplayKind::automatic) {
            // Needs of A, A and B read "A or B", while names still lists all three displays.
            if (std::find(said.begin(), said.end(), entry->needs) == said.end()) {
                said.push_back(entry->needs);
                needs += (needs.empty() ? "" : " or ") + std::string(entry->needs);
            }
            names += (names.empty() ? "" : ", ") + std::string(entry->name);
        }
    }
    // A given 0 is kept, so this run can still be unpaced.
    const std::uint32_t speed = settings.fps.value_or(DEFAULT_DISPLAY_FPS);
    std::fprintf(notices,
                 "ripplex: no %s here: running headless, showing nothing, %s, until a signal "
                 "ends it (choose with RIPPLEX_DISPLAY=%s or none)\n",
                 needs.c_str(),
                 speed == 0 ? "unpaced" : (std::to_string(speed) + " passes a second").c_str(),
                 names.c_str());
    // The run has no end of its own, so a buffered notice could stay unseen.
    std::fflush(notices);
    return speed;
}

} // namespace host
