// A display shows the emulated screen somewhere: a window, the terminal, or none (headless).
#pragma once

#include "host/media/screenshot.h"
#include "host/settings.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The host calls it from the program's thread as the PC's events arrive: on video mode changes,
// at every key-waiting test (so it never needs a thread of its own to stay live), while the
// program waits in a key read, and once at exit. A display never ends the program itself: it
// reports that the program is to end (its window closed, or it can no longer show the screen),
// and the host ends it after the call that reported it.
class Display {
  public:
    virtual ~Display() = default;
    virtual void videoModeChanged(int /*mode*/) {}
    virtual void poll() {}
    virtual void shutdown() {}
    // While the program works before its first key test: how far it has got, a few times a
    // second; empty once the work is over.
    virtual void showProgress(const std::string& /*text*/) {}
    // Whether it draws on the terminal that standard error may share (which it then holds).
    virtual bool ownsTerminal() const { return false; }
    // The host's notice to show from now on in the display's own place (notices.h: plain
    // ASCII, safe to show as it is); empty for none. Called after a poll when the text changes.
    virtual void showNotice(const std::string& /*text*/) {}

    // What the host's keys do that is the display's own, called by actOnHostKey: a screenshot
    // (the screen's, by default), the palette view shown or hidden, full screen switched (where
    // the display has one). Every member is defined here, so that a module has all of the class
    // it derives from.
    virtual void screenshot() { takeScreenshot(); }
    virtual void togglePaletteView() {}
    virtual void toggleFullScreen() {}

    // The status the program is to end with, once the display has reported an ending.
    std::optional<int> ending() const { return ending_; }

  protected:
    // The first report counts.
    void reportEnding(int status) {
        if (!ending_) {
            ending_ = status;
        }
    }

  private:
    std::optional<int> ending_;
};

// What a display's maker is given: the picture's shape, for every display that shows pixels,
// and the display's own settings.
struct DisplayOptions {
    bool squarePixels = false; // 320x200 as it is, instead of the monitor's 4:3 (320x240)
    bool integerScale = false; // only whole multiples of the picture, sharp
    // Each of the display's own settings in force (as given, else its default), by name; the
    // display reads them with the functions its settings were checked with.
    std::map<std::string, std::string, std::less<>> own;
    std::string_view setting(std::string_view name) const {
        const auto found = own.find(name);
        return found == own.end() ? std::string_view() : std::string_view(found->second);
    }
};

// The host's own keys, which every display gives and the program never sees: F12 (or F5) writes
// a screenshot, F9 (or F6) starts and stops a recording, F11 (or F8) shows or hides the palette
// view, Alt+Enter (or F7) switches full screen (where the display has one). Each has a second
// key because terminal emulators take some for themselves (GNOME Terminal and xfce4-terminal
// F11, drop-down terminals F12).
enum class HostKey { screenshot, paletteView, fullScreen, recording };

// The host key function key Fn (1 to 12) gives, in every display; none for a key the program
// gets.
std::optional<HostKey> hostKeyOfFunctionKey(int n);

// The one dispatcher of the host's keys, for every display: the recording alike everywhere, the
// rest through the display's own part.
void actOnHostKey(Display& display, HostKey key);

void setDisplay(std::unique_ptr<Display> display);
// The display set with setDisplay, or null when headless or once it has shut down.
Display* currentDisplay();
// Ends the program with the status the display reported, if it reported an ending (and the
// program is not ending already): called after each call into the display.
void endAsTheDisplayReported();
// Tells the display, if any, to shut down; at most once.
void shutDownDisplay();

} // namespace host
