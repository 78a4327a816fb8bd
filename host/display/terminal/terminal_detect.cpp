#include "host/display/terminal/terminal_detect.h"

#include <chafa.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The id 31 comes back in the reply and parseTerminalAnswers matches on it, so the two must change
// together.
constexpr char KITTY_QUERY[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The reply has the form ESC [ 6 ; height ; width t, height first.
constexpr char CELL_SIZE_QUERY[] = "\x1b[16t";
constexpr char ATTRIBUTES_QUERY[] = "\x1b[c";
// DECRQM for mode 2026: answered ESC [ ? 2026 ; N $ y, N 1 (set) or 2 (reset) where the terminal
// has it, 0 or 4 (or nothing) where not.
constexpr char SYNCHRONIZED_QUERY[] = "\x1b[?2026$p";

// Every signal but the faults of the process itself and the background job's stops (SIGTTIN,
// SIGTTOU, which must still stop a query from the background before it changes anything): held
// back while the query has echo and line editing off, so that Ctrl+C, SIGTERM, SIGHUP or Ctrl+Z
// act only once the settings are given back, at most the query's time later.
sigset_t querySignals() {
    sigset_t set;
    sigfillset(&set);
    for (int fault :
         {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGTTIN, SIGTTOU}) {
        sigdelset(&set, fault);
    }
    return set;
}

// Returns a pointer into the environment's own string, valid only as long as that is, or null when
// the name is not set. A variable set to nothing still gives a non-null pointer.
const char* lookup(const char* const* envp, std::string_view name) {
    for (const char* const* entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        // The size test keeps the index of the '=' in range, and the '=' test keeps TERM from
        // matching TERM_PROGRAM=...
        if (text.size() > name.size() && text.substr(0, name.size()) == name &&
            text[name.size()] == '=') {
            return *entry + name.size() + 1;
        }
    }
    return nullptr;
}

// The numbers of a parameter string such as "62;4;22".
std::vector<int> parameters(std::string_view text) {
    // Starts with one 0, so an empty text gives {0} and "6;;20" gives {6, 0, 20}: a missing number
    // keeps its place.
    std::vector<int> numbers(1, 0);
    for (char c : text) {
        if (c == ';') {
            // The bound stops overflow on a long run of digits: 99999 may still grow to 999999,
            // after which further digits are ignored.
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9' && numbers.back() < 100000) {
            numbers.back() = numbers.back() * 10 + (c - '0');
        }
    }
    return numbers;
}

// The end of the control sequence (ESC [ ...) at the front of text, or npos when incomplete.
std::size_t controlSequenceEnd(std::string_view text) {
    // Begins after ESC [, so a result is at least 2 and the parser's loop moves forward each time.
    for (std::size_t i = 2; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x40 && c <= 0x7E) {
            return i + 1;
        }
        // The byte that breaks the sequence is left out of it, so an ESC here can open the next
        // answer.
        if (c < 0x20 || c > 0x3F) {
            return i; // not a control sequence: what came before is dropped
        }
    }
    return std::string_view::npos;
}

// Writes all of the text; false when the terminal refuses it.
bool writeText(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 counts as refusal too, or the loop could spin without progress.
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

namespace host {

std::optional<TerminalProtocol> protocolFromEnvironment(const char* const* envp) {
    if (lookup(envp, "KITTY_WINDOW_ID") != nullptr) {
        return TerminalProtocol::kitty;
    }
    // The cast only satisfies chafa's signature. The info is a reference of our own, released
    // below; the default database is not ours to release.
    ChafaTermInfo* info =
        chafa_term_db_detect(chafa_term_db_get_default(), const_cast<gchar**>(envp));
    std::optional<TerminalProtocol> found;
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        found = TerminalProtocol::kitty;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
        found = TerminalProtocol::iterm2;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        found = TerminalProtocol::sixel;
    }
    chafa_term_info_unref(info);
    return found;
}

TerminalAnswers parseTerminalAnswers(std::string_view bytes) {
    TerminalAnswers answers;
    while (!bytes.empty()) {
        if (bytes == "\x1b" || bytes == "\x1b_") {
            break; // the beginning of an answer, or of a key
        }
        if (bytes.size() >= 2 && bytes[0] == '\x1b' && bytes[1] == '[') {
            const std::size_t end = controlSequenceEnd(bytes);
            if (end == std::string_view::npos) {
                break; // cut off by the timeout
            }
            const std::string_view sequence = bytes.substr(0, end);
            if (sequence.size() > 3 && sequence[2] == '?' && sequence.back() == 'c') {
                answers.attributes = true;
                const std::vector<int> attributes =
                    parameters(sequence.substr(3, sequence.size() - 4));
                for (std::size_t i = 1; i < attributes.size(); ++i) {
                    answers.sixel = answers.sixel || attributes[i] == 4;
                }
            } else if (sequence.size() > 4 && sequence[2] == '?' && sequence.back() == 'y' &&
                       sequence[sequence.size() - 2] == '$') {
                const std::vector<int> mode = parameters(sequence.substr(3, sequence.size() - 5));
                if (mode.size() == 2 && mode[0] == 2026) {
                    answers.synchronized = mode[1] == 1 || mode[1] == 2;
                }
            } else if (sequence.back() == 't') {
                const std::vector<int> size = parameters(sequence.substr(2, sequence.size() - 3));
                if (size.size() == 3 && size[0] == 6 && size[1] > 0 && size[2] > 0) {
                    answers.cellHeight = size[1];
                    answers.cellWidth = size[2];
                }
            } else {
                answers.typed += sequence; // a key's sequence
            }
            bytes.remove_prefix(end);
        } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\x1b_G") {
            const std::size_t end = bytes.find("\x1b\\");
            if (end == std::string_view::npos) {
                break;
            }
            const std::string_view reply = bytes.substr(3, end - 3);
            if (reply.substr(0, 5) == "i=31;" && reply.substr(5, 2) == "OK") {
                answers.kitty = true;
            }
            bytes.remove_prefix(end + 2);
        } else {
            answers.typed += bytes[0];
            bytes.remove_prefix(1);
        }
    }
    // What the wait cut off: before the device attributes the beginning of an answer, whose
    // rest is still to come; after them a key's.
    (answers.attributes ? answers.typed : answers.cutOff) += bytes;
    return answers;
}

TerminalAnswers queryTerminal(int in, int out, bool askKitty, std::chrono::milliseconds timeout) {
    const sigset_t held = querySignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    termios saved;
    const bool isTerminal = tcgetattr(in, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        quiet.c_cc[VMIN] = 0;
        quiet.c_cc[VTIME] = 0;
        tcsetattr(in, TCSANOW, &quiet);
    }
    std::string query;
    if (askKitty) {
        query += KITTY_QUERY;
    }
    query += CELL_SIZE_QUERY;
    query += SYNCHRONIZED_QUERY;
    query += ATTRIBUTES_QUERY; // last: every terminal answers it, and answers in order
    std::string received;
    TerminalAnswers answers;
    if (writeText(out, query)) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd input{in, POLLIN, 0};
            const int ready = ::poll(&input, 1, static_cast<int>(left.count()) + 1);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0 || (input.revents & POLLIN) == 0) {
                break;
            }
            char buffer[256];
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(n));
            answers = parseTerminalAnswers(received);
            if (answers.attributes) {
                break;
            }
        }
    }
    if (isTerminal) {
        tcsetattr(in, TCSANOW, &saved);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return parseTerminalAnswers(received);
}

namespace {

enum class Answer { none, partial, whole, attributes };

// Whether text starts with one of the query's answers: a control sequence ESC [ ? ... (device
// attributes, ending in c), ESC [ 6 ; ... t or ESC [ 4 ; ... t (cell and window sizes), or
// kitty's ESC _ G ... ESC \; length is the whole answer's. With begun (text is known to begin
// an answer) ESC, ESC [ and the like are its beginning too; otherwise they may be keys.
Answer answerAt(std::string_view text, bool begun, std::size_t& length) {
    if (begun) {
        for (std::string_view start : {"\x1b[?", "\x1b[6;", "\x1b[4;", "\x1b_G"}) {
            if (text.size() < start.size() && start.substr(0, text.size()) == text) {
                return Answer::partial;
            }
        }
    }
    if (text.substr(0, 3) == "\x1b_G") {
        const std::size_t end = text.find("\x1b\\");
        length = end == std::string_view::npos ? 0 : end + 2;
        return end == std::string_view::npos ? Answer::partial : Answer::whole;
    }
    const bool attributes = text.substr(0, 3) == "\x1b[?";
    const bool size = text.substr(0, 4) == "\x1b[6;" || text.substr(0, 4) == "\x1b[4;";
    if (!attributes && !size) {
        return Answer::none;
    }
    for (std::size_t i = 3; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x40 && c <= 0x7E) {
            length = i + 1;
            if (attributes) {
                return c == 'c' ? Answer::attributes : Answer::whole;
            }
            return c == 't' ? Answer::whole : Answer::none; // ESC [ 6 ; 5 ~ is a key
        }
        if (c < 0x20 || c > 0x3F) {
            return Answer::none; // broken off: what came is taken as keys
        }
    }
    return Answer::partial;
}

} // namespace

std::string takeLateAnswers(LateAnswers& late, std::string_view arrived,
                            std::chrono::steady_clock::time_point now) {
    if (!late.expected) {
        return std::string(arrived);
    }
    if (!late.piece.empty() && now - late.pieceSince >= LATE_ANSWER_PIECE_TIMEOUT) {
        late.piece.clear(); // its end never came: dropped, never typed
        late.begun = false;
    }
    const bool continued = !late.piece.empty();
    const std::string text = late.piece + std::string(arrived);
    late.piece.clear();
    std::string keys;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t length = 0;
        const bool begun = late.begun && rest.size() == text.size();
        const Answer answer = answerAt(rest, begun, length);
        if (answer == Answer::partial) {
            late.piece = std::string(rest);
            late.begun = begun;
            if (!continued || rest.size() != text.size()) {
                late.pieceSince = now;
            }
            break;
        }
        if (answer == Answer::none) {
            keys += rest[0];
            rest.remove_prefix(1);
            continue;
        }
        rest.remove_prefix(length);
        if (answer == Answer::attributes) {
            late.expected = false;
            keys += rest;
            break;
        }
    }
    return keys;
}

// An answer without its end yet stays in pending, to be removed by a later call once the rest has
// come. The search resumes at the same position because erasing moves the following text there.
void dropGraphicsAnswers(std::string& pending) {
    for (std::size_t at = pending.find("\x1b_G"); at != std::string::npos;
         at = pending.find("\x1b_G", at)) {
        const std::size_t end = pending.find("\x1b\\", at);
        if (end == std::string::npos) {
            return;
        }
        pending.erase(at, end + 2 - at);
    }
}

TerminalGraphics chooseTerminalGraphics(std::optional<TerminalProtocol> asked,
                                        const char* const* envp, int in, int out,
                                        bool knownCellSize,
                                        const std::function<bool()>& passthroughAllowed,
                                        std::chrono::milliseconds timeout) {
    TerminalGraphics graphics;
    const bool underTmux = lookup(envp, "TMUX") != nullptr;
    const char* term = lookup(envp, "TERM");
    // The Linux console and dumb terminals have no graphics and would print the query.
    const bool plainText =
        term == nullptr || std::strcmp(term, "linux") == 0 || std::strcmp(term, "dumb") == 0;
    const bool symbols = asked == TerminalProtocol::symbols;
    if (plainText && (!asked || symbols)) {
        return graphics;
    }
    const std::optional<TerminalProtocol> named = protocolFromEnvironment(envp);
    // The query reaches tmux, not the terminal outside: its answer is about tmux.
    const bool askTmux = underTmux && (!asked || asked == TerminalProtocol::sixel);
    const bool askProtocol = !symbols && ((!asked && !named) || askTmux);
    const TerminalAnswers answers = queryTerminal(in, out, askProtocol && !underTmux, timeout);
    graphics.typed = answers.typed;
    graphics.synchronized = answers.synchronized;
    graphics.answersLate = !answers.attributes;
    graphics.answerBegun = answers.cutOff;
    if (symbols) {
        return graphics;
    }
    if (askProtocol || !knownCellSize) {
        graphics.cellWidth = answers.cellWidth;
        graphics.cellHeight = answers.cellHeight;
    }
    if (asked) {
        graphics.protocol = *asked;
        graphics.passthrough = underTmux && !(*asked == TerminalProtocol::sixel && answers.sixel);
        return graphics;
    }
    if (underTmux) {
        if (named && passthroughAllowed()) {
            graphics.protocol = *named;
            graphics.passthrough = true;
        } else if (answers.sixel) {
            graphics.protocol = TerminalProtocol::sixel;
        }
        return graphics;
    }
    if (named) {
        graphics.protocol = *named;
    } else if (answers.kitty) {
        graphics.protocol = TerminalProtocol::kitty;
    } else if (answers.sixel) {
        graphics.protocol = TerminalProtocol::sixel;
    }
    return graphics;
}

LateAnswers lateAnswersAfter(const TerminalGraphics& graphics,
                             std::chrono::steady_clock::time_point now) {
    LateAnswers late;
    late.expected = graphics.answersLate;
    late.piece = graphics.answerBegun;
    late.begun = !late.piece.empty();
    late.pieceSince = now;
    return late;
}

bool tmuxAllowsPassthrough() {
    std::FILE* pipe = popen("tmux show-options -Apv allow-passthrough 2>/dev/null", "r");
    if (pipe == nullptr) {
        return false;
    }
    char answer[32] = {};
    const bool read = std::fgets(answer, sizeof answer, pipe) != nullptr;
    pclose(pipe);
    // Only the beginning is compared because fgets keeps the newline, as in "on\n". "off" fails at
    // its second letter, and no output, as when tmux cannot be run, counts as not allowed.
    return read && (std::strncmp(answer, "on", 2) == 0 || std::strncmp(answer, "all", 3) == 0);
}

} // namespace host
