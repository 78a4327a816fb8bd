#include "signals.h"

#include "host.h"
#include "pc.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t pendingSignal = 0;
volatile std::sig_atomic_t exitStarted = 0;
char killCleanupPath[4096];
volatile std::sig_atomic_t killCleanupSet = 0;
void (*volatile emergencyRestore)() = nullptr;

extern "C" void onSignal(int signal) {
    if (pendingSignal != 0 || exitStarted != 0) {
        if (void (*restore)() = emergencyRestore) {
            restore();
        }
        if (killCleanupSet) {
            unlink(killCleanupPath);
        }
        _exit(128 + signal);
    }
    pendingSignal = signal;
}

} // namespace

namespace pc {

void installSignalHandlers() {
    struct sigaction action;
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

void setKillCleanup(const char* path) {
    killCleanupSet = 0;
    std::size_t length = std::strlen(path);
    if (length < sizeof killCleanupPath) {
        std::memcpy(killCleanupPath, path, length + 1);
        killCleanupSet = 1;
    }
}

void clearKillCleanup() {
    killCleanupSet = 0;
}

void setEmergencyRestore(void (*restore)()) {
    emergencyRestore = restore;
}

} // namespace pc
