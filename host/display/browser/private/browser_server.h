// The browser display's HTTP and WebSocket server (Boost.Beast), on a thread of its own. It
// serves the page and the viewers' WebSockets, sends each viewer the latest frame (only what
// changed since its last, and never more than one message in flight, so that a slow viewer
// skips frames instead of queueing them) and hands the keys typed to the exchange.
#pragma once

#include "host/display/browser/browser_exchange.h"
#include "host/display/browser/display_browser.h"

#include <cstdint>
#include <memory>
#include <string>

namespace host {

constexpr int MAX_VIEWERS = 32;
constexpr std::size_t MAX_REQUEST_HEADER = 8192; // bytes of a request's line and headers

class BrowserServer {
  public:
    BrowserServer(BrowserExchange& exchange, const BrowserOptions& options, std::string token);
    ~BrowserServer();
    BrowserServer(const BrowserServer&) = delete;
    BrowserServer& operator=(const BrowserServer&) = delete;

    // Binds and listens; false with the reason when it cannot. Then port() is the port.
    bool listen(std::string& error);
    std::uint16_t port() const;
    // Serves on the server's thread, which takes no signals from outside (a fault of its own
    // still reaches the crash handlers).
    void start();
    // From the program's thread: a new frame is in the exchange.
    void frameReady();
    // From the program's thread: the host's notice, for every page (new ones too).
    void showNotice(const std::string& text);
    // Tells the viewers the program has ended, closes them (waiting a second at most) and ends
    // the thread.
    void stop();

    struct State; // what the server's thread works on

  private:
    std::shared_ptr<State> state_;
};

} // namespace host
