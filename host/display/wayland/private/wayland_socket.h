// Where the compositor's socket is, as the Wayland client library finds it.
#pragma once

#include <string>

namespace host {

// The socket WAYLAND_DISPLAY names: itself when it is an absolute path, else within
// XDG_RUNTIME_DIR; empty with the reason when it is unset or cannot be placed.
std::string waylandSocketPath(std::string& reason);

// Whether a compositor accepts a connection on that socket (the connection closed at once).
bool compositorAnswers(const std::string& path);

} // namespace host
