#include "host/display/window/private/x11_errors.h"

#include "host/terminal_text.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

host::X11Failure onFailure = nullptr;

extern "C" int onConnectionBroken(Display* x) {
    onFailure("the connection to X server \"" + host::escapeForTerminal(DisplayString(x)) +
              "\" broke");
    return 0; // not reached: the X library would end the process on return
}

extern "C" int onProtocolError(Display* x, XErrorEvent* error) {
    // Reads the library's local error database only; no request goes to the server.
    char text[256] = "";
    XGetErrorText(x, error->error_code, text, sizeof text);
    onFailure("X error: " + host::escapeForTerminal(text));
    return 0;
}

} // namespace

namespace host {

void catchX11Failures(X11Failure failure) {
    onFailure = failure;
    XSetIOErrorHandler(onConnectionBroken);
    XSetErrorHandler(onProtocolError);
}

int x11ConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return -1;
    }
    return ConnectionNumber(info.info.x11.display);
}

} // namespace host
