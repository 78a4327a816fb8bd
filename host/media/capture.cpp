// The capture of the screen at exit.
#include "host/media/capture.h"

#include "host/media/screenshot.h"
#include "host/terminal_text.h"
#include "pc/machine.h"

#include <cstdio>
#include <new>

namespace {
// Kept from start-up until the exit; while it is empty, writeCapture writes and reports nothing.
std::string capturePath;
}

namespace host {

void setCapturePath(std::string path) {
    capturePath = std::move(path);
}

void writeCapture() {
    if (capturePath.empty()) {
        return;
    }
    std::string reason;
    bool written = false;
    // Running out of memory becomes an ordinary failure with its reason: the exception does not
    // leave writeCapture, and the message below is still printed.
    try {
        written = writeScreenImage(capturePath, reason);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    }
    if (!written) {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: cannot write capture \"%s\": %s\n",
                     escapeForTerminal(capturePath).c_str(), reason.c_str());
    }
}

void resetCapture() {
    capturePath.clear();
}

} // namespace host
