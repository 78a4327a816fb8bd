#include "host/display/terminal/display_terminal.h"

#include "host/display/terminal/keymap_terminal.h"
#include "host/display/terminal/palette_view_terminal.h"
#include "host/display/terminal/terminal_cells.h"
#include "host/display/terminal/terminal_detect.h"
#include "host/display/terminal/terminal_graphics.h"
#include "host/media/screen_colours.h"
#include "host/media/screenshot.h"
#include "pc/pc.h"
#include "pc/signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto ESCAPE_TIMEOUT = std::chrono::milliseconds(50); // a lone Esc, not a sequence
constexpr auto MIN_REDRAW_INTERVAL = std::chrono::milliseconds(16);
// How long a write waits for a terminal that takes nothing before it gives up.
constexpr int STALLED_TERMINAL_MS = 1000;
constexpr double DEFAULT_CELL_ASPECT = 0.5;

constexpr char ENTER_SCREEN[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char LEAVE_SCREEN[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Job control: the stop signals give the terminal back, SIGCONT takes it again.
constexpr int JOB_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// What the emergency restoration needs, kept where a signal handler can reach it without
// touching anything that may be half-changed.
struct RawState {
    volatile std::sig_atomic_t active = 0;
    int terminalFd = -1;   // a duplicate of the terminal as standard output had it
    termios saved{};       // the terminal's settings before raw mode
    termios rawSettings{}; // and in raw mode
    int heldFd = -1;       // where the output goes while the picture is shown
    int savedStdout = -1;  // standard output and error as they were, or -1 when not held
    int savedStderr = -1;
    struct sigaction previous[std::size(CRASH_SIGNALS)];
    struct sigaction previousJob[std::size(JOB_SIGNALS)];
    // The terminal was taken again after a stop: the next draw draws it all.
    volatile std::sig_atomic_t redraw = 0;
    // The SIGCONTs seen, modulo 2^16.
    volatile std::sig_atomic_t continues = 0;
    // Erases what a graphics protocol drew, sent before the screen is left.
    char clearPictures[64] = {};
    std::size_t clearPicturesLength = 0;
    // The terminal took nothing for STALLED_TERMINAL_MS: later writes wait no more for it.
    volatile std::sig_atomic_t stalled = 0;
};

RawState raw;

// Writes all of it, waiting for a terminal that does not block the program's writes (see
// openTerminalForDrawing) at most STALLED_TERMINAL_MS, and not at all once one such wait was in
// vain; gives up on an error. Async-signal-safe.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !raw.stalled) {
            pollfd output{fd, POLLOUT, 0};
            if (::poll(&output, 1, STALLED_TERMINAL_MS) == 0) {
                raw.stalled = 1;
            }
            continue;
        }
        if (n <= 0) {
            return;
        }
        // A few bytes taken do not show a terminal reading again (its buffer had that room):
        // only the drawing's sends, which go on for as long as it takes, mark it so.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Leaves raw mode, the alternate screen and the holding of output, and prints what was held.
// Uses only async-signal-safe calls, so a crash handler may run it.
void restoreTerminal() {
    if (!raw.active) {
        return;
    }
    raw.active = 0;
    writeAll(raw.terminalFd, raw.clearPictures, raw.clearPicturesLength);
    writeAll(raw.terminalFd, LEAVE_SCREEN, sizeof LEAVE_SCREEN - 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw.saved);
    if (raw.savedStdout >= 0) {
        dup2(raw.savedStdout, STDOUT_FILENO);
        close(raw.savedStdout);
        raw.savedStdout = -1;
    }
    if (raw.savedStderr >= 0) {
        dup2(raw.savedStderr, STDERR_FILENO);
        close(raw.savedStderr);
        raw.savedStderr = -1;
    }
    if (raw.heldFd >= 0) {
        char buffer[4096];
        lseek(raw.heldFd, 0, SEEK_SET);
        for (;;) {
            ssize_t n = read(raw.heldFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            // Through the drawing's own descriptor, which gives up on a terminal that has
            // stopped reading: standard output's would wait for ever.
            writeAll(raw.terminalFd, buffer, static_cast<std::size_t>(n));
        }
        close(raw.heldFd);
        raw.heldFd = -1;
    }
}

extern "C" void onCrash(int signal) {
    restoreTerminal();
    // The handler that was there before (the default action, or a sanitizer's report), with
    // the same signal, so the program still dies as it would have.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(CRASH_SIGNALS); ++i) {
        if (CRASH_SIGNALS[i] == signal && raw.previous[i].sa_handler != SIG_IGN) {
            action = raw.previous[i];
        }
    }
    sigaction(signal, &action, nullptr);
    raise(signal);
}

// Whether the terminal belongs to another process group (the program is a background job).
bool inBackground() {
    const pid_t owner = tcgetpgrp(STDIN_FILENO);
    return owner != -1 && owner != getpgrp();
}

// Also after a stop that could not be caught (SIGSTOP), and whatever the shell did to the
// terminal meanwhile. Resumed in the background, the process stops again at the change of
// settings (SIGTTOU) until it is brought to the foreground.
extern "C" void onContinue(int) {
    const int savedErrno = errno;
    raw.continues = (raw.continues + 1) & 0xFFFF;
    if (raw.active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &raw.rawSettings);
        writeAll(raw.terminalFd, ENTER_SCREEN, sizeof ENTER_SCREEN - 1);
        raw.redraw = 1;
    }
    errno = savedErrno;
}

// A stop signal: the terminal back as it was (the held output stays held), then the stop.
// In the background the terminal is someone else's and is left alone.
extern "C" void onStop(int signal) {
    const int savedErrno = errno;
    if (raw.active && !inBackground()) {
        writeAll(raw.terminalFd, raw.clearPictures, raw.clearPicturesLength);
        writeAll(raw.terminalFd, LEAVE_SCREEN, sizeof LEAVE_SCREEN - 1);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw.saved);
    }
    struct sigaction stop, ours;
    std::memset(&stop, 0, sizeof stop);
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(signal, &stop, &ours);
    const std::sig_atomic_t continues = raw.continues;
    raise(signal); // not blocked (SA_NODEFER): the process stops here until SIGCONT
    // Not resumed by a SIGCONT, which takes the terminal again: the system did not stop the
    // process (it does not stop an orphaned process group), so the program goes on here.
    if (raw.continues == continues) {
        onContinue(SIGCONT);
    }
    sigaction(signal, &ours, nullptr);
    errno = savedErrno;
}

int makeHoldingFile() {
    int fd = static_cast<int>(memfd_create("ripplex-held-output", MFD_CLOEXEC));
    if (fd >= 0) {
        return fd;
    }
    // The duplicate keeps the unlinked file open once the stream is closed.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return -1;
    }
    fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    std::fclose(file);
    return fd;
}

// Whether fd is the same terminal as standard input.
bool isOurTerminal(int fd) {
    struct stat mine, theirs;
    return isatty(fd) && fstat(STDIN_FILENO, &mine) == 0 && fstat(fd, &theirs) == 0 &&
           mine.st_rdev == theirs.st_rdev;
}

// The terminal as standard output has it, opened afresh so that its writes do not block (the
// shell's open file keeps its own flags): a terminal that stops reading must not stop the
// program. A blocking duplicate of standard output where the terminal cannot be opened again.
// Never one of the standard descriptors, which the display redirects.
int openTerminalForDrawing() {
    int fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && !isOurTerminal(fd)) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    }
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

class TerminalDisplay : public host::Display {
  public:
    TerminalDisplay(int terminalFd, const termios& saved, const host::TerminalGraphics& graphics,
                    bool squarePixels)
        : graphics_(graphics), squarePixels_(squarePixels), typedAhead_(graphics.typed) {
        lateAnswers_.expected = graphics.answersLate;
        raw.terminalFd = terminalFd;
        raw.saved = saved;
        if (graphics_.protocol != host::TerminalProtocol::symbols) {
            const std::string clear =
                host::clearPictures(graphics_.protocol, graphics_.passthrough);
            raw.clearPicturesLength = std::min(clear.size(), sizeof raw.clearPictures);
            std::memcpy(raw.clearPictures, clear.data(), raw.clearPicturesLength);
        }
    }

    ~TerminalDisplay() override { leave(); }

    void videoModeChanged(int mode) override {
        if (mode == PC_MODE_13H) {
            enter();
        } else {
            leave();
        }
    }

    void poll() override {
        if (!raw.active) {
            return;
        }
        readKeys();
        if (sendUnsent()) {
            draw();
        }
    }

    void shutdown() override { leave(); }

  private:
    void enter() {
        if (raw.active) {
            return;
        }
        std::fflush(nullptr);
        termios settings = raw.saved;
        // Raw input and output, except that Ctrl+C still interrupts (the program ends as on
        // SIGINT); Ctrl+Z and Ctrl+\ reach the program as the bytes 26 and 28.
        cfmakeraw(&settings);
        settings.c_lflag |= ISIG;
        settings.c_cc[VSUSP] = _POSIX_VDISABLE;
        settings.c_cc[VQUIT] = _POSIX_VDISABLE;
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        raw.rawSettings = settings;
        tcsetattr(STDIN_FILENO, TCSANOW, &settings);

        raw.heldFd = makeHoldingFile();
        if (raw.heldFd >= 0) {
            if (isOurTerminal(STDOUT_FILENO)) {
                raw.savedStdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
                if (raw.savedStdout >= 0) {
                    dup2(raw.heldFd, STDOUT_FILENO);
                }
            }
            if (isOurTerminal(STDERR_FILENO)) {
                raw.savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
                if (raw.savedStderr >= 0) {
                    dup2(raw.heldFd, STDERR_FILENO);
                }
            }
        }
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        for (std::size_t i = 0; i < std::size(CRASH_SIGNALS); ++i) {
            sigaction(CRASH_SIGNALS[i], &action, &raw.previous[i]);
        }
        // A stop and resume interrupt nothing: a write in progress (a recording going into a
        // FIFO at exit) goes on after fg. The key read waits in poll, which is never restarted.
        action.sa_flags = SA_NODEFER | SA_RESTART;
        for (std::size_t i = 0; i < std::size(JOB_SIGNALS); ++i) {
            action.sa_handler = JOB_SIGNALS[i] == SIGCONT ? onContinue : onStop;
            sigaction(JOB_SIGNALS[i], &action, &raw.previousJob[i]);
        }
        pc::setEmergencyRestore(restoreTerminal);
        raw.active = 1;
        writeAll(raw.terminalFd, ENTER_SCREEN, sizeof ENTER_SCREEN - 1);
        pending_.clear();
        pending_.swap(typedAhead_);
        drawnOnce_ = false;
    }

    void leave() {
        if (!raw.active) {
            return;
        }
        // The rest of the last draw first: the screen is left after whole sequences.
        writeAll(raw.terminalFd, out_.data() + sent_, out_.size() - sent_);
        sent_ = out_.size();
        std::fflush(nullptr);
        restoreTerminal();
        for (std::size_t i = 0; i < std::size(CRASH_SIGNALS); ++i) {
            sigaction(CRASH_SIGNALS[i], &raw.previous[i], nullptr);
        }
        for (std::size_t i = 0; i < std::size(JOB_SIGNALS); ++i) {
            sigaction(JOB_SIGNALS[i], &raw.previousJob[i], nullptr);
        }
        pc::setEmergencyRestore(nullptr);
    }

    void readKeys() {
        char buffer[256];
        const Clock::time_point now = Clock::now();
        // Reads only what is there, so that the read never waits, even in line mode set
        // behind the program's back. A signal that interrupts it ends the reading, to be acted
        // on at once.
        for (;;) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0) {
                break;
            }
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            pending_ += host::takeLateAnswers(
                lateAnswers_, std::string_view(buffer, static_cast<std::size_t>(n)), now);
            lastInput_ = now;
        }
        pending_ += host::takeLateAnswers(lateAnswers_, {}, now); // a held piece may time out
        host::dropGraphicsAnswers(pending_);
        if (pending_.empty()) {
            return;
        }
        host::TerminalKeys keys =
            host::decodeTerminalKeys(pending_, now - lastInput_ >= ESCAPE_TIMEOUT);
        for (char byte : keys.bytes) {
            pc::typeKey(static_cast<std::uint8_t>(byte));
        }
        for (int i = 0; i < keys.screenshots; ++i) {
            host::takeScreenshot(); // its line is held with the rest of the output
        }
        if (keys.paletteViews % 2 != 0) {
            paletteShown_ = !paletteShown_;
            raw.redraw = 1; // the screen moves over to make room, or back
        }
    }

    // Draws the screen when it changed or the terminal was resized, at most once per poll
    // (one pass of the machine) and at most 60 times a second.
    void draw() {
        const Clock::time_point now = Clock::now();
        if (drawnOnce_ && now - lastDraw_ < MIN_REDRAW_INTERVAL) {
            return;
        }
        winsize size{};
        if (ioctl(raw.terminalFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
            size.ws_col = 80;
            size.ws_row = 24;
        }
        double aspect = DEFAULT_CELL_ASPECT;
        if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
            aspect = (static_cast<double>(size.ws_xpixel) / size.ws_col) /
                     (static_cast<double>(size.ws_ypixel) / size.ws_row);
        }
        // The palette view, when shown, takes the right of the terminal; the picture keeps the
        // rest, in symbols or in pixels.
        const int viewColumns = paletteShown_ ? host::TERMINAL_VIEW_COLUMNS + 1 : 0;
        const int columns = std::max(1, size.ws_col - viewColumns);
        host::PictureCells place = host::placeTerminalPicture(columns, size.ws_row, aspect);
        const host::PixelPicture picture =
            host::placeTerminalPixels(columns, size.ws_row, size.ws_xpixel * columns / size.ws_col,
                                      size.ws_ypixel, graphics_, squarePixels_);
        const pc::DacTable& dac = pc::dacTable();
        const std::uint8_t* frame = pcFrameMemory();
        const bool retaken = raw.redraw != 0;
        raw.redraw = 0;
        const bool resized = !drawnOnce_ || retaken || !(place == place_) || !(picture == picture_);
        const std::uint64_t writes = pc::dacActivity().entryWrites;
        if (drawnOnce_ && !resized && dac == drawnDac_ && writes == drawnWrites_ &&
            std::memcmp(frame, drawn_, PC_FRAME_BYTES) == 0) {
            return;
        }
        if (picture.scale == 0) {
            // The cells of the last pass are those of the frame drawn then: only the changes
            // are worked out again while the grid and the colours stay.
            const bool sameCells = !resized && dac == drawnDac_;
            host::screenAsHalfBlocks(frame, host::expandPalette(dac), place.columns, place.rows,
                                     cells_, sameCells ? drawn_ : nullptr);
        }
        std::memcpy(drawn_, frame, PC_FRAME_BYTES);
        drawnDac_ = dac;
        drawnWrites_ = writes;
        lastDraw_ = now;
        drawnOnce_ = true;
        std::string& out = out_;
        out.clear();
        if (resized) {
            out += "\x1b[0m";
            out += raw.clearPicturesLength > 0
                       ? host::clearPictures(graphics_.protocol, graphics_.passthrough)
                       : "\x1b[2J";
            place_ = place;
            picture_ = picture;
        }
        if (picture.scale > 0) {
            host::appendPicture(out, picture_, drawn_, drawnDac_, graphics_);
        } else {
            host::appendHalfBlocks(out, place_, cells_, shown_, resized);
        }
        if (paletteShown_) {
            const int top = std::max(0, (size.ws_row - host::TERMINAL_VIEW_ROWS) / 2);
            host::appendTerminalPaletteView(
                out, std::max(0, size.ws_col - host::TERMINAL_VIEW_COLUMNS), top, size.ws_row - top,
                drawnDac_, drawn_, pc::dacActivity());
        }
        sent_ = 0;
        sendUnsent();
    }

    // Sends what the terminal takes now of the last draw's text; true when all of it is sent.
    // The rest waits for the next pass, so that a terminal that stops reading holds back the
    // drawing, never the keys.
    bool sendUnsent() {
        while (sent_ < out_.size()) {
            const ssize_t n = write(raw.terminalFd, out_.data() + sent_, out_.size() - sent_);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return false;
            }
            // Written, or refused for good (the text is dropped, as a blocking write would).
            sent_ = n > 0 ? sent_ + static_cast<std::size_t>(n) : out_.size();
            raw.stalled = 0;
        }
        return true;
    }

    host::TerminalGraphics graphics_;
    bool squarePixels_ = false;
    host::PictureCells place_;
    host::PixelPicture picture_;
    std::string typedAhead_;        // keys typed while the terminal was asked about its graphics
    std::string pending_;           // key bytes that may be the start of an escape sequence
    host::LateAnswers lateAnswers_; // the query's answers that may still come
    Clock::time_point lastInput_{};
    Clock::time_point lastDraw_{};
    bool drawnOnce_ = false;
    std::uint8_t drawn_[PC_FRAME_BYTES] = {};
    pc::DacTable drawnDac_{};
    std::uint64_t drawnWrites_ = 0;
    bool paletteShown_ = false;
    std::vector<host::HalfBlockCell> cells_;
    host::ShownCells shown_; // the half blocks on the terminal, to draw only what changes
    std::string out_;        // what a draw writes, its room kept from one to the next
    std::size_t sent_ = 0;   // how much of out_ the terminal has taken
};

} // namespace

namespace host {

std::unique_ptr<Display> makeTerminalDisplay(const TerminalOptions& options, std::string& message) {
    if (!terminalDisplayReachable()) {
        message = "ripplex: RIPPLEX_DISPLAY=\"terminal\": standard input and output must both be "
                  "a terminal";
        return nullptr;
    }
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        message = std::string("ripplex: RIPPLEX_DISPLAY=\"terminal\": cannot read the terminal's "
                              "settings: ") +
                  std::strerror(errno);
        return nullptr;
    }
    int terminalFd = openTerminalForDrawing();
    if (terminalFd < 0) {
        message = std::string("ripplex: RIPPLEX_DISPLAY=\"terminal\": ") + std::strerror(errno);
        return nullptr;
    }
    winsize size{};
    const bool knownCellSize =
        ioctl(terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0;
    const TerminalGraphics graphics = chooseTerminalGraphics(
        options.protocol, environ, STDIN_FILENO, terminalFd, knownCellSize, tmuxAllowsPassthrough);
    return std::make_unique<TerminalDisplay>(terminalFd, saved, graphics, options.squarePixels);
}

PictureCells placeTerminalPicture(int columns, int rows, double cellAspect) {
    PictureCells place;
    if (columns <= 0 || rows <= 0 || !(cellAspect > 0)) {
        return place;
    }
    // A cell is cellAspect wide for 1 high; 4:3 takes (4 / 3) / cellAspect cells per row.
    // More cells than the screen has pixels show nothing more and only cost drawing time.
    const int usableColumns = std::min(columns, PC_SCREEN_WIDTH);
    const int usableRows = std::min(rows, PC_SCREEN_HEIGHT);
    const double perRow = 4.0 / 3.0 / cellAspect;
    int width = static_cast<int>(usableRows * perRow);
    int height = usableRows;
    if (width > usableColumns) {
        width = usableColumns;
        height = static_cast<int>(usableColumns / perRow);
    }
    place.columns = std::max(0, width);
    place.rows = std::max(0, height);
    place.left = (columns - place.columns) / 2;
    place.top = (rows - place.rows) / 2;
    return place;
}

} // namespace host
