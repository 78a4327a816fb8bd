// For the window tests: a private Xvfb server and the X11 requests a user's desktop would make
// (find the window, look at it, close it).
#pragma once

#include "tests/support/child_process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ripplex {

using namespace std::chrono_literals;

// A virtual X server on a free display number, for as long as the object lives.
class Xvfb {
  public:
    // Its output goes to files in folder/xvfb; screen is its size and depth.
    explicit Xvfb(const std::string& folder, const std::string& screen = "1280x1024x24") {
        const std::string own = folder + "/xvfb";
        if (mkdir(own.c_str(), 0755) != 0) {
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        pid_ = spawnProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                             "-nolisten", "tcp", "-noreset"},
                            {}, own, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd wait = {fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline &&
               number.find('\n') == std::string::npos) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1; // it could not start
                break;
            }
            if (poll(&wait, 1, 100) > 0) {
                char c;
                if (read(fds[0], &c, 1) != 1) {
                    break;
                }
                number += c;
            }
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) {
            display_ = ":" + number.substr(0, number.find('\n'));
            x_ = XOpenDisplay(display_.c_str());
        }
    }
    ~Xvfb() {
        if (x_ != nullptr) {
            XCloseDisplay(x_);
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!waitFor(pid_, 5s)) {
                killAndReap(pid_);
            }
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Ends the server at once, as a crash would; our own connection is closed first, since
    // the X library ends a process whose connection breaks.
    void killServer() {
        if (x_ != nullptr) {
            XCloseDisplay(x_);
            x_ = nullptr;
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    // Stops the server, as a hung desktop would, or lets it go on.
    void pause(bool stopped) {
        if (pid_ > 0) {
            ::kill(pid_, stopped ? SIGSTOP : SIGCONT);
        }
    }

    bool running() const { return x_ != nullptr; }
    const std::string& display() const { return display_; }
    Display* x() const { return x_; }

    // The mapped top-level window with that name, or 0.
    Window findWindow(const char* name, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            Window root = DefaultRootWindow(x_), parent, *children = nullptr;
            unsigned count = 0;
            Window found = 0;
            if (XQueryTree(x_, root, &root, &parent, &children, &count)) {
                for (unsigned i = 0; i < count && found == 0; ++i) {
                    char* title = nullptr;
                    XWindowAttributes attributes;
                    if (XFetchName(x_, children[i], &title) && title != nullptr) {
                        // The name alone, or with what the program adds ("Ripplex: paused").
                        const std::size_t length = std::strlen(name);
                        if (std::strncmp(title, name, length) == 0 &&
                            (title[length] == '\0' || title[length] == ':') &&
                            XGetWindowAttributes(x_, children[i], &attributes) &&
                            attributes.map_state == IsViewable) {
                            found = children[i];
                        }
                        XFree(title);
                    }
                }
                if (children != nullptr) {
                    XFree(children);
                }
            }
            if (found != 0) {
                return found;
            }
            std::this_thread::sleep_for(50ms);
        }
        return 0;
    }

    // The window's content as red, green, blue bytes.
    bool grab(Window window, int& width, int& height, std::vector<std::uint8_t>& rgb) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x_, window, &attributes)) {
            return false;
        }
        width = attributes.width;
        height = attributes.height;
        // A window partly off the screen, as while it grows and moves, cannot be read
        // (BadMatch): that look fails instead of ending the test program.
        XSync(x_, False);
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XImage* image = XGetImage(x_, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        XSync(x_, False);
        XSetErrorHandler(previous);
        if (image == nullptr) {
            return false;
        }
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
                out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
                out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
            }
        }
        XDestroyImage(image);
        return true;
    }

    // What a window manager sends when the user clicks the window's close button.
    void askToClose(Window window) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x_, window, False, NoEventMask, &event);
        XFlush(x_);
    }

    void focus(Window window) {
        XSetInputFocus(x_, window, RevertToParent, CurrentTime);
        XSync(x_, False);
    }

  private:
    pid_t pid_ = -1;
    std::string display_;
    Display* x_ = nullptr;
};

} // namespace ripplex
