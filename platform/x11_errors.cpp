#include "x11_errors.h"

#include "terminal_text.h"

#include <X11/Xlib.h>

namespace {

pc::X11Failure onFailure = nullptr;

extern "C" int onConnectionBroken(Display* x) {
    onFailure("the connection to X server \"" + pc::escapeForTerminal(DisplayString(x)) +
              "\" broke");
    return 0; // not reached: the X library would end the process on return
}

extern "C" int onProtocolError(Display* x, XErrorEvent* error) {
    // Reads the library's local error database only; no request goes to the server.
    char text[256] = "";
    XGetErrorText(x, error->error_code, text, sizeof text);
    onFailure("X error: " + pc::escapeForTerminal(text));
    return 0;
}

} // namespace

namespace pc {

void catchX11Failures(X11Failure failure) {
    onFailure = failure;
    XSetIOErrorHandler(onConnectionBroken);
    XSetErrorHandler(onProtocolError);
}

} // namespace pc
