#include "host/display/terminal/private/terminal_session.h"

#include "process/signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a write waits for a terminal that takes nothing before it gives up.
constexpr int STALLED_TERMINAL_MS = 1000;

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

} // namespace

namespace host {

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

void prepareTerminalSession(int terminalFd, const termios& saved, const std::string& clear) {
    raw.terminalFd = terminalFd;
    raw.saved = saved;
    raw.clearPicturesLength = std::min(clear.size(), sizeof raw.clearPictures);
    std::memcpy(raw.clearPictures, clear.data(), raw.clearPicturesLength);
}

void enterTerminalSession() {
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
    process::setEmergencyRestore(restoreTerminal);
    raw.active = 1;
    writeAll(raw.terminalFd, ENTER_SCREEN, sizeof ENTER_SCREEN - 1);
}

void leaveTerminalSession() {
    if (!raw.active) {
        return;
    }
    std::fflush(nullptr);
    restoreTerminal();
    for (std::size_t i = 0; i < std::size(CRASH_SIGNALS); ++i) {
        sigaction(CRASH_SIGNALS[i], &raw.previous[i], nullptr);
    }
    for (std::size_t i = 0; i < std::size(JOB_SIGNALS); ++i) {
        sigaction(JOB_SIGNALS[i], &raw.previousJob[i], nullptr);
    }
    process::setEmergencyRestore(nullptr);
}

void endTerminalSession(int terminalFd) {
    if (raw.terminalFd == terminalFd) {
        leaveTerminalSession();
        raw.terminalFd = -1;
    }
    if (terminalFd >= 0) {
        close(terminalFd);
    }
}

bool terminalSessionActive() {
    return raw.active != 0;
}

int sessionTerminal() {
    return raw.terminalFd;
}

void writeToTerminal(const char* data, std::size_t size) {
    writeAll(raw.terminalFd, data, size);
}

void terminalTookOutput() {
    raw.stalled = 0;
}

bool takeRedraw() {
    const bool redraw = raw.redraw != 0;
    raw.redraw = 0;
    return redraw;
}

void askRedraw() {
    raw.redraw = 1;
}

bool picturesToClear() {
    return raw.clearPicturesLength > 0;
}

} // namespace host
