// Whether the Wayland display is worth trying, asked before its module is loaded.
#include "host/display/wayland/display_wayland.h"
#include "host/display/wayland/private/wayland_socket.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace host {

namespace {

// A variable set to nothing counts as unset.
const char* valueOf(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// X is wanted where DISPLAY names a server and SDL (the window) would go there.
bool xWanted() {
    const char* driver = valueOf("SDL_VIDEODRIVER");
    return valueOf("DISPLAY") != nullptr && (driver == nullptr || strcasecmp(driver, "x11") == 0);
}

} // namespace

// An absolute name is the path itself; another is taken under the runtime directory, so wayland-0
// with /run/user/1000 gives /run/user/1000/wayland-0. On failure the path is empty and reason says
// why.
std::string waylandSocketPath(std::string& reason) {
    const char* name = valueOf("WAYLAND_DISPLAY");
    if (name == nullptr) {
        reason = "WAYLAND_DISPLAY is not set";
        return {};
    }
    std::string path = name;
    if (name[0] != '/') {
        const char* runtime = valueOf("XDG_RUNTIME_DIR");
        if (runtime == nullptr) {
            reason = "XDG_RUNTIME_DIR is not set";
            return {};
        }
        path = std::string(runtime) + "/" + name;
    }
    // A path as long as sun_path is refused too, since the closing NUL needs a place: with 108
    // bytes, 107 characters fit.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        reason = "the socket's path is too long";
        return {};
    }
    return path;
}

// An empty path, as waylandSocketPath gives on failure, is answered with false.
bool compositorAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Connecting is the whole test, with nothing sent: a socket file left behind with no listener
    // refuses it.
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// X is asked about first, so where it is wanted no connection is made. The reason is dropped, as
// only yes or no is needed.
bool waylandDisplayReachable() {
    std::string reason;
    return !xWanted() && compositorAnswers(waylandSocketPath(reason));
}

} // namespace host
