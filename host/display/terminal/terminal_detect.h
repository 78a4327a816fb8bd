// Which graphics the terminal can show, and the size of its cells in pixels: from the
// environment (libchafa's terminal database) and, where that cannot tell, from the terminal's
// answers to a short query.
#pragma once

#include "host/display/terminal/display_terminal.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

constexpr auto TERMINAL_QUERY_TIMEOUT = std::chrono::milliseconds(150);

// The protocol the environment names (envp as execve takes it): the terminal libchafa's
// database recognises from TERM, TERM_PROGRAM, LC_TERMINAL and their kin, and kitty by
// KITTY_WINDOW_ID. Nothing when the environment cannot tell.
std::optional<TerminalProtocol> protocolFromEnvironment(const char* const* envp);

// What a terminal said to the query: the primary device attributes (the sentinel every
// terminal answers, with 4 among them for sixel graphics), the kitty graphics query's OK, the
// cell size in pixels and whether it has synchronized output (DEC private mode 2026, set or
// reset, in its answer to DECRQM). Bytes that are no answer (keys typed meanwhile) are in typed.
struct TerminalAnswers {
    bool attributes = false; // the device attributes came, so every answer before them did
    bool sixel = false;
    bool kitty = false;
    bool synchronized = false;
    int cellWidth = 0, cellHeight = 0; // 0: not said
    std::string typed;
    std::string cutOff; // the beginning of an answer the wait cut off, its rest still to come
};
TerminalAnswers parseTerminalAnswers(std::string_view bytes);

// Asks the terminal (written to out, read from in, a terminal in line mode or raw) for the
// kitty graphics query when askKitty, its cell size, whether it has synchronized output and its
// device attributes, and waits for them at most timeout; echo and line editing are off
// meanwhile, and the signals that would end or stop the process with them off are held back
// until they are on again.
TerminalAnswers queryTerminal(int in, int out, bool askKitty, std::chrono::milliseconds timeout);

// Removes from pending the answers of kitty's graphics protocol (ESC _ G ... ESC \), which are
// no keys: one that came after the query's time was up.
void dropGraphicsAnswers(std::string& pending);

struct TerminalGraphics {
    TerminalProtocol protocol = TerminalProtocol::symbols;
    bool passthrough = false;          // wrapped for tmux to pass to the terminal outside it
    int cellWidth = 0, cellHeight = 0; // from the query; 0: unknown
    bool synchronized = false;         // frames go between the begin and end of mode 2026
    std::string typed;                 // keys typed during the query
    bool answersLate = false;          // queried, and the device attributes did not come in time
    std::string answerBegun;           // the beginning of an answer that came within the time
};

// Answers to the query that come after its time, perhaps in pieces a while apart (a slow link),
// or whose beginning came within it: whole ones are taken out of the key bytes, and the
// beginning of one is held out of them until the rest comes or LATE_ANSWER_PIECE_TIMEOUT passes
// (then dropped: no key begins so). The device attributes answer, the last one asked for, ends
// the waiting for answers. A lone Esc that comes after the time stays a key.
constexpr auto LATE_ANSWER_PIECE_TIMEOUT = std::chrono::milliseconds(2000);
struct LateAnswers {
    bool expected = false; // answers may still come
    std::string piece;     // the beginning of one, held
    bool begun = false; // the piece is known to begin an answer (it came within the query's time)
    std::chrono::steady_clock::time_point pieceSince{};
};
// The answers still to come after the query that chose graphics, from now.
LateAnswers lateAnswersAfter(const TerminalGraphics& graphics,
                             std::chrono::steady_clock::time_point now);
// The key bytes of what just arrived (possibly nothing, to let a held piece time out).
std::string takeLateAnswers(LateAnswers& late, std::string_view arrived,
                            std::chrono::steady_clock::time_point now);

// What the terminal display uses: the protocol asked for, or (asked unset) the best the
// terminal supports: kitty, then iTerm2, then sixel, else symbols. Under tmux (TMUX set) a
// protocol of the terminal outside is passed through when tmux's allow-passthrough is on
// (passthroughAllowed tells), sixel is used where tmux draws it itself, symbols otherwise.
// Every terminal but the Linux console and dumb ones is asked whether it has synchronized output;
// the same query asks for the protocol when the environment cannot tell, and for the cell size.
TerminalGraphics chooseTerminalGraphics(std::optional<TerminalProtocol> asked,
                                        const char* const* envp, int in, int out,
                                        bool knownCellSize,
                                        const std::function<bool()>& passthroughAllowed,
                                        std::chrono::milliseconds timeout = TERMINAL_QUERY_TIMEOUT);

// Whether the tmux the program runs in passes escape sequences through (allow-passthrough).
bool tmuxAllowsPassthrough();

} // namespace host
