// The window's hold on the graphical display, and its loss: once the X connection breaks, the
// window goes or a signal shuts the connection, no SDL video call is made again, since SDL
// would wait for ever on the connection (to see the window unmapped, for one).
#pragma once

struct SDL_Window;

namespace host {

// From now on a broken X connection or an X error ends the program as closing the window does,
// and a signal shuts the connection, so that a wait on a server that has stopped answering ends
// at once and the signal is honoured there.
void catchDisplayLoss();

// The window whose X connection a signal shuts (none on other drivers), or none (null).
void watchConnectionOf(SDL_Window* window);

// Whether the display was lost or its connection shut: no SDL video call may be made.
bool videoGone();

} // namespace host
