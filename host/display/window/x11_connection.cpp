#include "host/display/window/private/x11_connection.h"

#include "host/display/window/private/x11_errors.h"
#include "pc/pc.h"
#include "process/signals.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/socket.h>

namespace {

// Set when the X connection broke or the window went.
bool displayLost = false;

// The X connection once the window has opened on X11, and whether a signal has shut it.
volatile std::sig_atomic_t xConnection = -1;
volatile std::sig_atomic_t xConnectionShut = 0;

void shutXConnection() {
    if (xConnection >= 0) {
        xConnectionShut = 1;
        shutdown(xConnection, SHUT_RDWR);
    }
}

// Ends the program as closing the window does, or as the signal that shut the connection does,
// from inside the X library's error handler, which is never returned to.
[[noreturn]] void loseDisplay(const std::string& reason) {
    displayLost = true;
    pcCheckBreak();
    if (xConnectionShut == 0) {
        std::fprintf(stderr, "ripplex: the display was lost (%s)\n", reason.c_str());
    }
    pcExit(1);
}

} // namespace

namespace host {

void catchDisplayLoss() {
    catchX11Failures(loseDisplay);
    process::setSignalWake(shutXConnection);
}

void watchConnectionOf(SDL_Window* window) {
    xConnection = window != nullptr ? x11ConnectionOf(window) : -1;
}

bool videoGone() {
    return displayLost || xConnectionShut != 0;
}

} // namespace host
