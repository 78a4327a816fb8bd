#include "host/display/browser/private/browser_server.h"

#include "host/display/browser/browser_access.h"
#include "host/display/browser/browser_wire.h"
#include "host/display/browser/private/browser_page.h"
#include "host/display/held_keys.h"
#include "host/display/keymap_cp437.h"
#include "host/media/pictures_folder.h"

#include <utility> // before Asio, whose awaitable.hpp uses std::exchange unincluded

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <list>
#include <new>
#include <pthread.h>
#include <set>
#include <thread>

namespace host {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Nothing in the page comes from anywhere else: its script and style are its own, inline; it
// talks only to its own origin, and no other page may frame it.
constexpr const char* PAGE_POLICY =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

constexpr auto REQUEST_TIME = 10s; // to send a whole request
// Connections whose request is still awaited or answered, so that connections left idle cannot
// take every descriptor. A new one beyond them takes the place of the one that has waited longest
// for its request (a client sends its request at once), so that silent connections can never
// keep out one that asks.
constexpr int MAX_PENDING_REQUESTS = 64;
// A viewer that sends nothing for half of this is pinged, and dropped when nothing (not even the
// ping's answer) comes for the other half.
constexpr auto VIEWER_SILENCE = 30s;
constexpr auto CLOSING_TIME = 1s; // for the viewers to take the end

class Viewer;
class Request;

std::string_view view(beast::string_view text) {
    return {text.data(), text.size()};
}

} // namespace

struct BrowserServer::State {
    BrowserExchange& exchange;
    BrowserOptions options;
    std::string token;
    std::string page = browserPage();
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::uint16_t port = 0;
    std::set<Viewer*> viewers;   // server thread only
    int pendingRequests = 0;     // server thread only
    std::list<Request*> awaited; // server thread only: the requests still being read, oldest first
    bool stopping = false;       // server thread only
    std::string notice;          // server thread only: the host's notice, and its number
    std::uint64_t noticeSerial = 0;
    int screenshots = 0; // server thread only: the screenshots sent, to number their names
    std::atomic<bool> notifyPending{false};
    std::thread thread;
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;

    State(BrowserExchange& e, const BrowserOptions& o, std::string t)
        : exchange(e), options(o), token(std::move(t)) {}
};

namespace {

using State = BrowserServer::State;

// One viewer's WebSocket: reads the page's messages, and writes one message at a time, always
// the most useful: the end, a screenshot asked for, the palette view, the latest frame.
class Viewer : public std::enable_shared_from_this<Viewer> {
  public:
    Viewer(std::shared_ptr<State> state, tcp::socket socket)
        : state_(std::move(state)), ws_(std::move(socket)) {
        state_->viewers.insert(this);
    }
    ~Viewer() { state_->viewers.erase(this); }

    void accept(const http::request<http::empty_body>& request) {
        websocket::stream_base::timeout timeout =
            websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeout.idle_timeout = VIEWER_SILENCE;
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.read_message_max(MAX_PAGE_MESSAGE);
        ws_.auto_fragment(false);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            if (!error) {
                self->accepted_ = true;
                self->read();
                self->sendNext();
            }
        });
    }

    // Something new to send: a frame, or the end.
    void sendNext() {
        if (!accepted_ || writing_ || closed_) {
            return;
        }
        if (state_->stopping) {
            if (!endSent_) {
                endSent_ = true;
                writeText("ended");
            } else {
                close(websocket::close_code::going_away);
            }
            return;
        }
        if (!helloSent_) {
            helloSent_ = true;
            writeText(std::string("hello ") + (state_->options.squarePixels ? "square" : "4:3") +
                      (state_->options.integerScale ? " integer" : " fit"));
            return;
        }
        if (!notice_.empty()) {
            writeText(notice_);
            notice_.clear();
            return;
        }
        if (noticeSerial_ != state_->noticeSerial) {
            noticeSerial_ = state_->noticeSerial;
            writeText("notice " + state_->notice);
            return;
        }
        const std::shared_ptr<const BrowserFrame> frame = state_->exchange.latest();
        if (!frame) {
            return;
        }
        if (screenshotAsked_) {
            screenshotAsked_ = false;
            // Numbered as the window's are, one number a screenshot for the whole run, so that
            // no page downloads the same name twice.
            encodeScreenshot(*frame, numberedName(++state_->screenshots, ".png"), out_);
            if (!out_.empty()) {
                writeBinary();
                return;
            }
        }
        if (paletteShown_ && paletteSerial_ != frame->serial) {
            paletteSerial_ = frame->serial;
            encodePaletteView(*frame, out_);
            writeBinary();
            return;
        }
        if (frame->serial != sentSerial_) {
            sentSerial_ = frame->serial;
            if (encodeFrameUpdate(*frame, shown_, out_)) {
                writeBinary();
            }
        }
    }

  private:
    void read() {
        // One read is outstanding at a time, beside the writes. It must go on even when the page
        // types nothing, because Beast handles incoming ping and close frames while reading.
        ws_.async_read(in_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                self->closed_ = true; // closed, broken or garbage: this viewer only
                return;
            }
            if (!self->take()) {
                self->close(websocket::close_code::policy_error);
                return;
            }
            // Without this the next message would be appended to this one, and take would see both
            // as one.
            self->in_.consume(self->in_.size());
            self->read();
            // The message may have set a notice or asked for a screenshot. If a write is in flight
            // this call does nothing, and that write's completion picks the work up.
            self->sendNext();
        });
    }

    // One message from the page; false for anything not in its grammar.
    bool take() {
        if (!ws_.got_text()) {
            return false;
        }
        const std::string message = beast::buffers_to_string(in_.data());
        if (message.empty()) {
            return false;
        }
        const std::string_view rest = std::string_view(message).substr(1);
        switch (message[0]) {
        case 't':
            // Each byte becomes a key of its own, so a long text can fill the exchange; addKey
            // drops whatever comes after MAX_WAITING_KEYS are waiting.
            for (char byte : cp437FromUtf8(rest)) {
                state_->exchange.addKey(
                    BrowserKey{{static_cast<std::uint8_t>(byte), 0}, 1, std::nullopt});
            }
            return true;
        case 'k':
            // Keys the console lacks (Shift, F13...) are not typed.
            type(browserNamedKey(rest));
            return true;
        case 'a':
            type(browserAltKey(rest));
            return true;
        case 'c':
            // Anything but a letter breaks the grammar, and false makes read close this viewer,
            // whereas an unknown name under 'k' or 'a' is merely ignored.
            if (std::optional<BrowserKey> key = browserControlKey(rest)) {
                type(key);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

    // A key for the program, or one of the host's: the screenshot, the palette view and full
    // screen act in this viewer's page.
    void type(const std::optional<BrowserKey>& key) {
        if (!key) {
            return;
        }
        if (!key->hostKey) {
            state_->exchange.addKey(*key);
            return;
        }
        // A held key's repeats make no press (the page sends none; another client may).
        presses_.clear();
        heldKeys_.arrive(*key->hostKey, std::chrono::steady_clock::now(), presses_);
        actOnPresses();
    }

    void actOnPresses() {
        for (HostKey key : presses_) {
            actOn(key);
        }
        presses_.clear();
        const std::optional<HeldKeys::Time> next = heldKeys_.nextSettling();
        if (next && !settling_) {
            settling_ = true;
            settleTimer_.expires_at(*next);
            settleTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
                self->settling_ = false;
                if (error || self->closed_) {
                    return;
                }
                self->heldKeys_.settle(std::chrono::steady_clock::now(), self->presses_);
                self->actOnPresses();
                self->sendNext();
            });
        }
    }

    void actOn(HostKey key) {
        switch (key) {
        case HostKey::screenshot:
            screenshotAsked_ = true;
            break;
        case HostKey::paletteView:
            paletteShown_ = !paletteShown_;
            paletteSerial_ = 0;
            notice_ = paletteShown_ ? "palette 1" : "palette 0";
            break;
        case HostKey::fullScreen:
            notice_ = "fullscreen";
            break;
        case HostKey::recording: // the program's thread acts on it, as every display does
            state_->exchange.addKey(BrowserKey{{0, 0}, 0, key});
            break;
        }
    }

    void writeText(const std::string& text) {
        out_.assign(text.begin(), text.end());
        ws_.text(true);
        write();
    }

    void writeBinary() {
        ws_.binary(true);
        write();
    }

    // async_write reads out_ until it completes, so out_ must not change before then. writing_
    // guards this: sendNext returns early while it is set, and close puts itself off.
    void write() {
        writing_ = true;
        ws_.async_write(asio::buffer(out_),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                            self->writing_ = false;
                            if (error) {
                                self->closed_ = true;
                                return;
                            }
                            if (self->closeWanted_) {
                                // close set closed_ when it was asked for, so it is reset here to
                                // get past that method's own check. writing_ is already false, so
                                // this time the closing handshake starts.
                                self->closeWanted_ = false;
                                self->closed_ = false;
                                self->close(self->closeCode_);
                                return;
                            }
                            self->sendNext();
                        });
    }

    void close(websocket::close_code code) {
        if (closed_) {
            return;
        }
        // Set at once, even if the close itself must wait, so that sendNext starts nothing new and
        // a second call changes neither the close nor its code.
        closed_ = true;
        if (writing_) { // one write at a time: the close follows the write in flight
            closeWanted_ = true;
            closeCode_ = code;
            return;
        }
        ws_.async_close(code, [self = shared_from_this()](beast::error_code) {});
    }

    std::shared_ptr<State> state_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer in_;
    std::vector<std::uint8_t> out_;
    ViewerPicture shown_;
    std::uint64_t sentSerial_ = 0;
    std::uint64_t paletteSerial_ = 0;
    bool accepted_ = false;
    bool writing_ = false;
    bool closed_ = false;
    bool helloSent_ = false;
    bool endSent_ = false;
    bool paletteShown_ = false;
    bool screenshotAsked_ = false;
    std::uint64_t noticeSerial_ = 0; // the host's notice last sent
    std::string notice_; // a text message for the page: the palette view shown or hidden
    HeldKeys heldKeys_;
    std::vector<HostKey> presses_;
    asio::steady_timer settleTimer_{ws_.get_executor()}; // for a second press, once it stands
    bool settling_ = false;
    bool closeWanted_ = false;
    websocket::close_code closeCode_ = websocket::close_code::normal;
};

// One HTTP request on a new connection: the page, the WebSocket upgrade, or a refusal; then the
// connection closes (or becomes the viewer's).
class Request : public std::enable_shared_from_this<Request> {
  public:
    Request(std::shared_ptr<State> state, tcp::socket socket)
        : state_(std::move(state)), stream_(std::move(socket)), buffer_(MAX_REQUEST_HEADER) {
        ++state_->pendingRequests;
        awaited_ = state_->awaited.insert(state_->awaited.end(), this);
    }
    ~Request() {
        --state_->pendingRequests;
        leaveAwaited();
    }

    void read() {
        parser_.header_limit(MAX_REQUEST_HEADER);
        parser_.body_limit(0);
        stream_.expires_after(REQUEST_TIME);
        http::async_read(stream_, buffer_, parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             self->leaveAwaited();
                             if (!self->evicted_) {
                                 self->answer(error);
                             }
                         });
    }

    // Closes the connection, whose request has not all come, to make room for a new one.
    void evict() {
        leaveAwaited();
        evicted_ = true;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

  private:
    void leaveAwaited() {
        if (awaited_ != state_->awaited.end()) {
            state_->awaited.erase(awaited_);
            awaited_ = state_->awaited.end();
        }
    }

    void answer(beast::error_code error) {
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            return refuse(http::status::request_header_fields_too_large, "request too large");
        }
        if (error == http::error::body_limit) {
            return refuse(http::status::payload_too_large, "no request body is taken");
        }
        if (error) {
            if (error != http::error::end_of_stream && error != beast::error::timeout &&
                error != asio::error::connection_reset && error != asio::error::eof) {
                return refuse(http::status::bad_request, "malformed request");
            }
            return;
        }
        const http::request<http::empty_body>& request = parser_.get();
        // Only the first of two would be judged, and a proxy or cache may take the other.
        if (request.count(http::field::host) > 1 || request.count(http::field::origin) > 1) {
            return refuse(http::status::bad_request, "more than one Host or Origin");
        }
        const std::string_view host = view(request[http::field::host]);
        const std::string_view target = view(request.target());
        if (!hostAllowed(host, state_->options.listen.address, state_->port)) {
            return refuse(http::status::forbidden, "wrong Host");
        }
        if (!tokenMatches(tokenOf(target), state_->token)) {
            return refuse(http::status::forbidden, "wrong or missing token");
        }
        if (request.method() != http::verb::get) {
            return refuse(http::status::method_not_allowed, "only GET");
        }
        const std::string_view path = pathOf(target);
        if (path == "/ws" && websocket::is_upgrade(request)) {
            return upgrade(request, host);
        }
        if (path != "/") {
            return refuse(http::status::not_found, "not found");
        }
        auto page = std::make_shared<http::response<http::string_body>>(http::status::ok,
                                                                        request.version());
        page->set(http::field::content_type, "text/html; charset=utf-8");
        page->set("Content-Security-Policy", PAGE_POLICY);
        page->set(http::field::cache_control, "no-store");
        page->set("X-Content-Type-Options", "nosniff");
        page->set("Referrer-Policy", "no-referrer");
        page->body() = state_->page;
        send(page);
    }

    void upgrade(const http::request<http::empty_body>& request, std::string_view host) {
        if (!originAllowed(view(request[http::field::origin]), host)) {
            return refuse(http::status::forbidden, "foreign Origin");
        }
        if (state_->stopping) {
            return refuse(http::status::service_unavailable, "the program has ended");
        }
        // Only the socket passes to the Viewer, so bytes already read into buffer_ would be lost
        // to it.
        if (buffer_.size() != 0) {
            // A client waits for the handshake's answer before it sends frames.
            return refuse(http::status::bad_request, "data before the handshake's answer");
        }
        if (state_->viewers.size() >= static_cast<std::size_t>(MAX_VIEWERS)) {
            return refuse(http::status::service_unavailable,
                          "too many viewers (" + std::to_string(MAX_VIEWERS) + " at most)");
        }
        // Ends the request's deadline before the socket is taken out; from here the Viewer's
        // WebSocket timeouts apply.
        stream_.expires_never();
        // The set does not own the Viewer; the handler that accept registers keeps it alive once
        // this pointer is gone.
        auto viewer = std::make_shared<Viewer>(state_, stream_.release_socket());
        viewer->accept(request);
    }

    void refuse(http::status status, const std::string& why) {
        // Answers as HTTP/1.1 whatever came in, since a malformed request may have given no usable
        // version.
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = why + "\n";
        send(response);
    }

    void send(const std::shared_ptr<http::response<http::string_body>>& response) {
        response->keep_alive(false);
        response->prepare_payload();
        stream_.expires_after(REQUEST_TIME);
        // The handler captures the response because the write reads from it until done. Then the
        // sending side is shut down, and the socket closes when the Request goes.
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response](beast::error_code, std::size_t) {
                              beast::error_code ignored;
                              self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          });
    }

    std::shared_ptr<State> state_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request_parser<http::empty_body> parser_;
    std::list<Request*>::iterator awaited_; // its place in state_->awaited, or end()
    bool evicted_ = false;
};

void acceptNext(const std::shared_ptr<State>& state) {
    state->acceptor.async_accept([state](beast::error_code error, tcp::socket socket) {
        if (state->stopping || error == asio::error::operation_aborted) {
            return;
        }
        if (!error) {
            if (state->pendingRequests >= MAX_PENDING_REQUESTS && !state->awaited.empty()) {
                state->awaited.front()->evict(); // the longest silent: its place is the new one's
            } else if (state->pendingRequests >= MAX_PENDING_REQUESTS) {
                beast::error_code ignored; // every place is a request being answered
                socket.close(ignored);
                acceptNext(state);
                return;
            }
            std::make_shared<Request>(state, std::move(socket))->read();
            acceptNext(state);
            return;
        }
        // Out of descriptors or the like: try again shortly, the viewers go on meanwhile.
        auto timer = std::make_shared<asio::steady_timer>(state->io, 100ms);
        timer->async_wait([state, timer](beast::error_code) { acceptNext(state); });
    });
}

} // namespace

BrowserServer::BrowserServer(BrowserExchange& exchange, const BrowserOptions& options,
                             std::string token)
    : state_(std::make_shared<State>(exchange, options, std::move(token))) {}

BrowserServer::~BrowserServer() {
    stop();
}

bool BrowserServer::listen(std::string& error) {
    beast::error_code code;
    const asio::ip::address address = asio::ip::make_address(state_->options.listen.address, code);
    if (code) {
        error = state_->options.listen.address + ": " + code.message();
        return false;
    }
    const tcp::endpoint endpoint(address, state_->options.listen.port);
    tcp::acceptor& acceptor = state_->acceptor;
    // SO_REUSEADDR, so that the port can be listened on again at once after a run (the
    // connections it closed wait out TIME_WAIT on it); it does not let two listen on one port.
    if (acceptor.open(endpoint.protocol(), code) ||
        acceptor.set_option(tcp::acceptor::reuse_address(true), code) ||
        acceptor.bind(endpoint, code) ||
        acceptor.listen(asio::socket_base::max_listen_connections, code)) {
        error = "cannot listen on " + state_->options.listen.address + " port " +
                std::to_string(state_->options.listen.port) + ": " + code.message();
        acceptor.close(code);
        return false;
    }
    state_->port = acceptor.local_endpoint(code).port();
    return true;
}

std::uint16_t BrowserServer::port() const {
    return state_->port;
}

void BrowserServer::start() {
    acceptNext(state_);
    // The thread takes no signals from outside: they stay the program's thread's to handle. The
    // faults of its own instructions stay open, so that a crash there still runs the crash
    // handlers (a fault while it is blocked ends the process without them).
    sigset_t all, old;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        sigdelset(&all, fault);
    }
    pthread_sigmask(SIG_SETMASK, &all, &old);
    state_->thread = std::thread([state = state_] {
        // A handler that finds no memory drops what it was doing (its connection closes as its
        // last reference goes); the server goes on with the others.
        for (bool ran = false; !ran;) {
            try {
                state->io.run();
                ran = true;
            } catch (const std::bad_alloc&) {
                std::fputs("ripplex: the browser display ran out of memory: a viewer was dropped\n",
                           stderr);
            }
        }
        std::lock_guard lock(state->doneMutex);
        state->done = true;
        state->doneChanged.notify_all();
    });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void BrowserServer::frameReady() {
    if (state_->notifyPending.exchange(true)) {
        return; // the server has yet to look at the last one; it will see this frame then
    }
    asio::post(state_->io, [state = state_] {
        // Cleared before the viewers look, so a frame published from now on posts again. If it
        // were cleared after the loop, a frame arriving during it could go unsent until the next
        // one.
        state->notifyPending = false;
        for (Viewer* viewer : std::set<Viewer*>(state->viewers)) {
            viewer->sendNext();
        }
    });
}

void BrowserServer::showNotice(const std::string& text) {
    asio::post(state_->io, [state = state_, text] {
        state->notice = text;
        ++state->noticeSerial;
        for (Viewer* viewer : std::set<Viewer*>(state->viewers)) {
            viewer->sendNext();
        }
    });
}

void BrowserServer::stop() {
    // Lets the destructor call this after an earlier stop, or when start was never called.
    if (!state_->thread.joinable()) {
        return;
    }
    // Posted, because the viewers, the acceptor and stopping are used on the server thread.
    asio::post(state_->io, [state = state_] {
        state->stopping = true;
        beast::error_code ignored;
        state->acceptor.close(ignored);
        for (Viewer* viewer : std::set<Viewer*>(state->viewers)) {
            viewer->sendNext();
        }
    });
    {
        // io.run returns by itself once no operation is left. A viewer slow to answer the close,
        // or a request still awaited, would delay that, so the wait is bounded; io.stop then
        // leaves the rest unfinished and join can return.
        std::unique_lock lock(state_->doneMutex);
        state_->doneChanged.wait_for(lock, CLOSING_TIME, [&] { return state_->done; });
    }
    state_->io.stop();
    state_->thread.join();
}

} // namespace host
