// The message box of a start that failed: a program launched from the desktop has no terminal
// that would show its standard error.
#include "host/display/window/display_window.h"

#include <SDL.h>

namespace host {

bool tellWindowStartFailure(const char* message) {
    // SDL shows a simple message box without its video started, on its own connection.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ripplex cannot start", message,
                                    nullptr) == 0;
}

} // namespace host
