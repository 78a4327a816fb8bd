// The terminal display's line of the list of displays: what the program knows of it before its
// module is loaded, and its setting.
#include "host/display/displays.h"
#include "host/display/terminal/display_terminal.h"

#include <utility>

namespace {

bool checkTerminal(std::string_view value, host::Settings& /*settings*/, std::string& problem) {
    if (!host::parseTerminalProtocol(value)) {
        problem = "unknown terminal graphics (use auto, symbols, sixel, kitty or iterm2)";
        return false;
    }
    return true;
}

constexpr host::SettingEntry TERMINAL_SETTINGS[] = {
    {"terminal", "auto, symbols, sixel, kitty or iterm2", "auto",
     "how the terminal display draws: coloured blocks, or pixels in a protocol", checkTerminal},
};

} // namespace

namespace host {

std::optional<std::optional<TerminalProtocol>> parseTerminalProtocol(std::string_view text) {
    static constexpr std::pair<std::string_view, std::optional<TerminalProtocol>> PROTOCOLS[] = {
        {"auto", std::nullopt},
        {"symbols", TerminalProtocol::symbols},
        {"sixel", TerminalProtocol::sixel},
        {"kitty", TerminalProtocol::kitty},
        {"iterm2", TerminalProtocol::iterm2},
    };
    for (const auto& [name, protocol] : PROTOCOLS) {
        if (name == text) {
            return protocol;
        }
    }
    return std::nullopt;
}

namespace listed {

extern const DisplayEntry terminal;
const DisplayEntry terminal{"terminal", DisplayKind::automatic, "terminal",
                            terminalDisplayReachable, TERMINAL_SETTINGS};

} // namespace listed

} // namespace host
