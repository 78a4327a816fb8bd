/*
 * Passes screen snapshots and typed keys between the program's thread and the web server's through
 * a shared exchange. A mode change or a poll compares the mode 13h screen with the one last
 * published; a difference is copied into a new frame, put in the exchange, and only then announced
 * to the server. Keys wait in the exchange until the next poll. The maker binds the port before it
 * prints the URL and starts serving.
 */
#include "host/display/browser/display_browser.h"

#include "host/display/browser/browser_access.h"
#include "host/display/browser/browser_exchange.h"
#include "host/display/browser/private/browser_server.h"
#include "host/display/screen_changes.h"
#include "host/media/screenshot.h"
#include "host/terminal_text.h"
#include "pc/machine.h"
#include "pc/pc.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// How often at most the screen is looked at for changes: above any page's refresh rate.
constexpr auto LOOK_INTERVAL = std::chrono::milliseconds(8);

class BrowserDisplay : public host::Display {
  public:
    BrowserDisplay(const host::BrowserOptions& options, const std::string& token)
        : server_(exchange_, options, token) {}
    // Also runs after shutdown() has stopped the server, and when listen() failed and start() was
    // never called, so stop() must bear both.
    ~BrowserDisplay() override { server_.stop(); }

    bool listen(std::string& error) { return server_.listen(error); }
    std::uint16_t port() const { return server_.port(); }
    void start() { server_.start(); }

    void videoModeChanged(int mode) override {
        if (mode == PC_MODE_13H) {
            // This look ignores the interval, and the cleared time lets the next poll look again
            // without waiting out the 8 ms.
            lastLook_ = {};
            look();
        }
    }

    // Publishes the screen when it changed, and types the keys the pages sent.
    void poll() override {
        if (pcVideoMode() == PC_MODE_13H) {
            const Clock::time_point now = Clock::now();
            // After a look at 0 ms, a poll at 3 ms is passed over and one at 9 ms looks again.
            if (now - lastLook_ >= LOOK_INTERVAL) {
                lastLook_ = now;
                look();
            }
        }
        // Outside the mode test, so that keys are still taken in other video modes.
        exchange_.takeKeys(keys_);
        for (const host::BrowserKey& key : keys_) {
            if (key.hostKey) {
                // The recording; the server acts on the others in the page that asked.
                host::actOnHostKey(*this, *key.hostKey);
                continue;
            }
            for (int i = 0; i < key.count; ++i) {
                pc::typeKey(key.bytes[i]);
            }
        }
    }

    void shutdown() override { server_.stop(); }

    // On every page, as the window's title shows it (plain ASCII, as a WebSocket's text must be
    // valid UTF-8 and a folder's name need not be).
    void showNotice(const std::string& text) override { server_.showNotice(text); }

  private:
    void look() {
        const std::uint8_t* frame = pcFrameMemory();
        const pc::DacTable& dac = pc::dacTable();
        const pc::DacActivity& activity = pc::dacActivity();
        const bool aspect = host::aspectCorrection();
        // The aspect is compared separately because the change tracker is not given it: switching
        // it alone, with the same pixels and DAC, must still publish a frame.
        if (!published_.changed(frame, dac, activity) && aspect == publishedAspect_) {
            return;
        }
        published_.take(frame, dac, activity);
        publishedAspect_ = aspect;
        // A new object each time, since the server's thread may still be reading the previous one
        // while the program draws on.
        auto next = std::make_shared<host::BrowserFrame>();
        next->serial = ++serial_;
        std::memcpy(next->pixels.data(), frame, PC_FRAME_BYTES);
        next->dac = dac;
        next->activity = activity;
        next->aspect = aspect;
        exchange_.publish(std::move(next));
        server_.frameReady();
    }

    // Declared before server_, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    host::BrowserExchange exchange_;
    host::BrowserServer server_;
    host::ScreenChanges published_; // the screen as last published
    bool publishedAspect_ = false;
    std::uint64_t serial_ = 0;
    Clock::time_point lastLook_{};
    std::vector<host::BrowserKey> keys_;
};

} // namespace

namespace host {

std::unique_ptr<Display> makeBrowserDisplay(const DisplayOptions& options, std::string& message) {
    std::string error;
    const std::string token = makeToken(error);
    if (token.empty()) {
        message = "no token (" + escapeForTerminal(error) + ")";
        return nullptr;
    }
    const BrowserOptions own = browserOptions(options);
    auto display = std::make_unique<BrowserDisplay>(own, token);
    if (!display->listen(error)) {
        message = escapeForTerminal(error);
        return nullptr;
    }
    const std::string& address = own.listen.address;
    const bool v6 = address.find(':') != std::string::npos;
    std::string shown = address == "0.0.0.0" || address == "::" ? "127.0.0.1" : address;
    if (v6 && shown != "127.0.0.1") {
        shown = "[" + shown + "]";
    }
    if (!host::loopbackAddress(address)) {
        std::fprintf(stderr,
                     "ripplex: warning: listening on %s%s%s, beyond the loopback: anyone who can "
                     "reach it and learns the URL can watch and type\n",
                     v6 ? "[" : "", address.c_str(), v6 ? "]" : "");
    }
    std::fprintf(stderr, "ripplex: browser display at http://%s:%u/?token=%s\n", shown.c_str(),
                 static_cast<unsigned>(display->port()), token.c_str());
    std::fflush(stderr);
    display->start();
    return display;
}

} // namespace host
