// The X library's handlers for a broken connection and for protocol errors.
#pragma once

#include <string>

struct SDL_Window;

namespace host {

// Called with the reason when the X connection breaks or the server reports an error that
// nothing else caught (a destroyed window gives BadWindow). It must not return: the X library
// and the window layer above it cannot go on after such an error.
using X11Failure = void (*)(const std::string& reason);

// Replaces the X library's own handlers, which end the process through exit() and leave the
// window layer waiting for ever on the dead connection. Set before the first connection is
// opened, so that the window layer's own error handler passes errors on to this one.
void catchX11Failures(X11Failure failure);

// The descriptor of the X connection behind an SDL window; -1 when it is not on X11.
int x11ConnectionOf(SDL_Window* window);

} // namespace host
