// Whether the automatic choice tries the Wayland display: a compositor that answers on the socket
// WAYLAND_DISPLAY names, and no X wanted.
#include "host/display/wayland/display_wayland.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks host::waylandDisplayReachable() against a table of environments, using real Unix sockets
// in a scratch folder. One socket listens for the whole test and another is closed after binding.
// Each row's values are put in place by an Environment, the function is asked, and the earlier
// values return before the next row. The order of these names is the order of the values in every
// row.
const char* const NAMES[] = {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DISPLAY", "SDL_VIDEODRIVER"};

// The four variables set as given (null: unset) for as long as it lives, then as they were.
class Environment {
  public:
    explicit Environment(const std::vector<const char*>& values) {
        for (std::size_t i = 0; i < std::size(NAMES); ++i) {
            const char* was = std::getenv(NAMES[i]);
            // Copied into a string before the variable changes, since setenv or unsetenv may
            // invalidate what getenv returned. An empty optional records unset, which differs from
            // set but empty.
            saved_.push_back(was ? std::optional<std::string>(was) : std::nullopt);
            if (values[i] != nullptr) {
                setenv(NAMES[i], values[i], 1);
            } else {
                unsetenv(NAMES[i]);
            }
        }
    }
    ~Environment() {
        for (std::size_t i = 0; i < std::size(NAMES); ++i) {
            if (saved_[i]) {
                setenv(NAMES[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(NAMES[i]);
            }
        }
    }

  private:
    // Parallel to NAMES: entry i holds the earlier value of NAMES[i].
    std::vector<std::optional<std::string>> saved_;
};

// A Unix socket at path, listening while listening is true; left behind closed otherwise.
int bound(const std::string& path, bool listening) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the byte held back keep the path terminated, as copy adds no
    // terminator.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (listening) {
        // The kernel completes connections into this queue, so a client can connect although the
        // test never calls accept.
        EXPECT_EQ(listen(fd, 4), 0);
        return fd;
    }
    // Closing does not remove the socket's file: the path still exists, but a connection to it is
    // refused.
    close(fd);
    return -1;
}

TEST(WaylandReach, ACompositorThatAnswersAndNoXWanted) {
    ScratchDir dir;
    const std::string live = dir.file("wayland-live");
    const std::string dead = dir.file("wayland-dead");
    const int server = bound(live, true);
    bound(dead, false);
    const std::string runtime = dir.path();
    const std::string missing = dir.file("none");
    // 121 characters, more than the 108 bytes Linux gives sun_path.
    const std::string tooLong = "/" + std::string(120, 'x');
    struct Case {
        const char* name;
        // Borrowed pointers: the strings above must outlive the table.
        std::vector<const char*>
            values; // WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DISPLAY, SDL_VIDEODRIVER
        bool reachable;
    };
    const Case cases[] = {
        {"live, by its path, no X", {live.c_str(), nullptr, nullptr, nullptr}, true},
        {"live, by its name in the runtime folder",
         {"wayland-live", runtime.c_str(), nullptr, nullptr},
         true},
        {"a name without a runtime folder", {"wayland-live", nullptr, nullptr, nullptr}, false},
        {"DISPLAY empty", {live.c_str(), nullptr, "", nullptr}, true},
        {"X wanted", {live.c_str(), nullptr, ":0", nullptr}, false},
        {"X wanted, SDL told x11", {live.c_str(), nullptr, ":0", "x11"}, false},
        {"X there, SDL told wayland", {live.c_str(), nullptr, ":0", "wayland"}, true},
        {"X there, SDL told a driver that draws nowhere",
         {live.c_str(), nullptr, ":0", "dummy"},
         true},
        {"a socket nobody answers on", {dead.c_str(), nullptr, nullptr, nullptr}, false},
        {"no socket there", {missing.c_str(), nullptr, nullptr, nullptr}, false},
        {"a path too long for a socket", {tooLong.c_str(), nullptr, nullptr, nullptr}, false},
        {"WAYLAND_DISPLAY unset", {nullptr, runtime.c_str(), nullptr, nullptr}, false},
        {"WAYLAND_DISPLAY empty", {"", runtime.c_str(), nullptr, nullptr}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so no row sees another's variables.
        Environment environment(c.values);
        EXPECT_EQ(host::waylandDisplayReachable(), c.reachable);
    }
    close(server);
}

} // namespace
