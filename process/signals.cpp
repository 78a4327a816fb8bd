#include "process/signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t pendingSignal = 0;
volatile std::sig_atomic_t exitStarted = 0;
constexpr int KILL_CLEANUP_PLACES = 4;
char killCleanupPaths[KILL_CLEANUP_PLACES][4096];
volatile std::sig_atomic_t killCleanupDepth = 0; // pushes not yet popped
void (*volatile emergencyRestore)() = nullptr;
void (*volatile signalWake)() = nullptr;

// What an end without the exit handlers still does: give the terminal back and remove the
// staging files.
void prepareImmediateEnd() {
    if (void (*restore)() = emergencyRestore) {
        restore();
    }
    for (int i = 0; i < killCleanupDepth && i < KILL_CLEANUP_PLACES; ++i) {
        if (killCleanupPaths[i][0] != '\0') {
            unlink(killCleanupPaths[i]);
        }
    }
}

// Signals that come together are one request: closing a terminal sends SIGHUP (and the shell
// may add SIGTERM) within milliseconds. Only a signal this long after the first means "now".
constexpr long SAME_REQUEST_NS = 1000000000;
timespec firstSignalAt{};

long sinceFirstSignal() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - firstSignalAt.tv_sec) * 1000000000L +
           (now.tv_nsec - firstSignalAt.tv_nsec);
}

// The code it interrupts may be between a failed call and its look at errno: errno is kept.
extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    if (pendingSignal != 0 && sinceFirstSignal() < SAME_REQUEST_NS) {
        errno = savedErrno;
        return;
    }
    if (pendingSignal != 0 || exitStarted != 0) {
        prepareImmediateEnd();
        _exit(128 + signal);
    }
    clock_gettime(CLOCK_MONOTONIC, &firstSignalAt);
    std::atomic_signal_fence(std::memory_order_seq_cst); // the time is there before the mark
    pendingSignal = signal;
    if (void (*wake)() = signalWake) {
        wake();
    }
    errno = savedErrno;
}

// The handler has been reset to the default action (SA_RESETHAND) and the signal is not
// blocked (SA_NODEFER), so raising it again ends the process as the signal would have.
extern "C" void onEndingSignal(int signal) {
    prepareImmediateEnd();
    raise(signal);
}

} // namespace

namespace process {

void installSignalHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &action, nullptr);
    }

    // The other signals whose default action ends the process. Those that come from outside
    // (kill, timers, limits) end it through the exit as SIGTERM does; SIGSYS and SIGTRAP, which
    // the process's own instructions raise, end it at once after the clean-up. A disposition
    // inherited or set by someone else (ignored, a profiler's handler) is left as it is.
    std::vector<int> noted = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                              SIGPROF, SIGXCPU, SIGPOLL, SIGPWR};
#ifdef SIGSTKFLT
    noted.push_back(SIGSTKFLT);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        noted.push_back(signal);
    }
    struct sigaction endingAction;
    std::memset(&endingAction, 0, sizeof endingAction);
    endingAction.sa_handler = onEndingSignal;
    sigemptyset(&endingAction.sa_mask);
    endingAction.sa_flags = SA_RESETHAND | SA_NODEFER;
    auto takeOver = [](int signal, const struct sigaction& ours) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            sigaction(signal, &ours, nullptr);
        }
    };
    for (int signal : noted) {
        takeOver(signal, action);
    }
    for (int signal : {SIGSYS, SIGTRAP}) {
        takeOver(signal, endingAction);
    }
}

int endingSignal() {
    return pendingSignal;
}

bool programEnding() {
    return exitStarted != 0;
}

void markProgramEnding() {
    exitStarted = 1;
}

void pushKillCleanup(const char* path) {
    const int depth = killCleanupDepth;
    if (depth < KILL_CLEANUP_PLACES) {
        // Written before the depth grows, so the handler never sees a place being filled.
        std::size_t length = std::strlen(path);
        char* place = killCleanupPaths[depth];
        if (length < sizeof killCleanupPaths[depth]) {
            std::memcpy(place, path, length + 1);
        } else {
            place[0] = '\0';
        }
    }
    killCleanupDepth = depth + 1;
}

void popKillCleanup() {
    if (killCleanupDepth > 0) {
        killCleanupDepth = killCleanupDepth - 1;
    }
}

void setSignalWake(void (*wake)()) {
    signalWake = wake;
}

void setEmergencyRestore(void (*restore)()) {
    emergencyRestore = restore;
}

} // namespace process
