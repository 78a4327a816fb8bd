/*
 * Lets a first signal end the program in an orderly way and a second one end it at once. The
 * handler stores the first signal's number, and honourSignals later passes it to pcExit from
 * ordinary code. The clean-up list and the restore routine are kept in static storage for the
 * handler's immediate end.
 */
#include "signals.h"

#include "host.h"
#include "pc.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t pendingSignal = 0;
volatile std::sig_atomic_t exitStarted = 0;
constexpr int KILL_CLEANUP_PLACES = 4;
char killCleanupPaths[KILL_CLEANUP_PLACES][4096];
volatile std::sig_atomic_t killCleanupDepth = 0; // pushes not yet popped
void (*volatile emergencyRestore)() = nullptr;

extern "C" void onSignal(int signal) {
    // Once markExiting has run, even a first signal takes this path.
    if (pendingSignal != 0 || exitStarted != 0) {
        if (void (*restore)() = emergencyRestore) {
            restore();
        }
        for (int i = 0; i < killCleanupDepth && i < KILL_CLEANUP_PLACES; ++i) {
            if (killCleanupPaths[i][0] != '\0') {
                unlink(killCleanupPaths[i]);
            }
        }
        // SIGINT, number 2, gives status 130.
        _exit(128 + signal);
    }
    pendingSignal = signal;
}

} // namespace

namespace pc {

void installSignalHandlers() {
    struct sigaction action;
    // Zero flags leave SA_RESTART out, so a signal can interrupt a blocking system call.
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void honourSignals() {
    if (pendingSignal != 0 && exitStarted == 0) {
        pcExit(128 + pendingSignal);
    }
}

bool exiting() {
    return exitStarted != 0;
}

void markExiting() {
    exitStarted = 1;
}

bool endingBySignal() {
    return pendingSignal != 0;
}

// Copies the path, so the caller's string may go away. One that does not fit leaves an empty
// place, and a push beyond the last place is only counted; both still need their pop.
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

void setEmergencyRestore(void (*restore)()) {
    emergencyRestore = restore;
}

} // namespace pc
