// The browser display's refusals, through plain HTTP and WebSocket clients: the token, the Host,
// the Origin, the number of viewers, sizes, garbage, and a viewer that stops reading.
#include "tests/e2e/browser_session.h"
#include "tests/support/web_client.h"

#include "host/display/browser/browser_wire.h"
#include "host/media/screen_colours.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;
using ripplex::WebSocketClient;

class BrowserRefusals : public ripplex::BrowserSession {
  protected:
    std::string get(const std::string& target, const std::string& hostHeader,
                    const std::string& more = "") {
        return ripplex::rawExchange(port, "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader +
                                              "\r\n" + more + "\r\n");
    }

    // A viewer's next frame update applied to picture; false when none came in time.
    static bool nextUpdate(WebSocketClient& viewer, ripplex::PagePicture& picture,
                           std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            bool text = false;
            auto message = viewer.read(text, limit);
            if (!message) {
                return false;
            }
            if (!text) {
                return picture.apply(*message);
            }
        }
        return false;
    }
};

TEST_F(BrowserRefusals, RequestsWithoutTheTokenOrTheRightHostOrTooLargeAreRefused) {
    start("");
    std::string wrongToken = token;
    wrongToken[5] = wrongToken[5] == '0' ? '1' : '0';
    const std::string oversized = "X-Padding: " + std::string(9000, 'a') + "\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"the page", "GET /?token=" + token + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", 200},
        {"localhost",
         "GET /?token=" + token + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
             "\r\n\r\n",
         200},
        {"no token", "GET / HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", 403},
        {"an empty token", "GET /?token= HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", 403},
        {"a wrong token", "GET /?token=" + wrongToken + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n",
         403},
        {"the token cut short",
         "GET /?token=" + token.substr(0, 31) + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", 403},
        {"a rebound name",
         "GET /?token=" + token + " HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port) +
             "\r\n\r\n",
         403},
        {"another port", "GET /?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 403},
        {"no Host", "GET /?token=" + token + " HTTP/1.1\r\n\r\n", 403},
        {"another path", "GET /x?token=" + token + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n",
         404},
        {"a POST", "POST /?token=" + token + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", 405},
        {"oversized headers",
         "GET /?token=" + token + " HTTP/1.1\r\nHost: " + host() + "\r\n" + oversized + "\r\n",
         431},
        {"a body",
         "GET /?token=" + token + " HTTP/1.1\r\nHost: " + host() +
             "\r\nContent-Length: 5\r\n\r\nhello",
         413},
        {"garbage", "\x16\x03\x01 not HTTP at all\r\n\r\n", 400},
        {"a frame before the upgrade's answer",
         "GET " + socketTarget() + " HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: " + origin() +
             "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
             "\x81\x85\x01\x02\x03\x04iiiii",
         400},
    };
    for (const Case& c : cases) {
        const std::string answer = ripplex::rawExchange(port, c.request);
        EXPECT_EQ(ripplex::statusOf(answer), c.status) << c.what << ": " << answer.substr(0, 200);
    }
    // The page says that nothing of it comes from elsewhere.
    const std::string page = get("/?token=" + token, host());
    EXPECT_NE(page.find("Content-Security-Policy: default-src 'none';"), std::string::npos);
    EXPECT_NE(page.find("<canvas"), std::string::npos);

    // The WebSocket: the token, the Host and the page's own Origin, all required.
    struct Upgrade {
        const char* what;
        std::string target, hostHeader, originHeader;
        int status;
    };
    const Upgrade upgrades[] = {
        {"no token", "/ws", host(), origin(), 403},
        {"a wrong token", "/ws?token=" + wrongToken, host(), origin(), 403},
        {"a foreign Origin", socketTarget(), host(), "http://attacker.example", 403},
        {"an Origin of another port", socketTarget(), host(), "http://127.0.0.1:1", 403},
        {"no Origin", socketTarget(), host(), "", 403},
        {"a rebound name", socketTarget(), "attacker.example:" + std::to_string(port),
         "http://attacker.example:" + std::to_string(port), 403},
    };
    for (const Upgrade& u : upgrades) {
        WebSocketClient viewer;
        int status = 0;
        EXPECT_FALSE(viewer.open(port, u.target, u.hostHeader, u.originHeader, status)) << u.what;
        EXPECT_EQ(status, u.status) << u.what;
    }
    WebSocketClient viewer;
    int status = 0;
    EXPECT_TRUE(viewer.open(port, socketTarget(), host(), origin(), status)) << status;
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

TEST_F(BrowserRefusals, AtMostThirtyTwoViewersAndTheNextWhenOneLeaves) {
    start("");
    std::vector<std::unique_ptr<WebSocketClient>> viewers;
    for (int i = 0; i < 32; ++i) {
        viewers.push_back(std::make_unique<WebSocketClient>());
        int status = 0;
        ASSERT_TRUE(viewers.back()->open(port, socketTarget(), host(), origin(), status))
            << "viewer " << i + 1 << ": " << status;
    }
    WebSocketClient refused;
    int status = 0;
    EXPECT_FALSE(refused.open(port, socketTarget(), host(), origin(), status));
    EXPECT_EQ(status, 503);
    viewers.front().reset(); // one leaves: its connection closes
    bool admitted = false;
    for (int attempt = 0; attempt < 50 && !admitted; ++attempt) {
        WebSocketClient next;
        admitted = next.open(port, socketTarget(), host(), origin(), status);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(admitted);
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

// Connections that never finish their request are limited in number: beyond them new ones are
// closed at once, the viewers go on, and once they are gone requests are answered again.
TEST_F(BrowserRefusals, IdleConnectionsAreLimitedAndHoldUpNoViewer) {
    start("");
    WebSocketClient watcher;
    int status = 0;
    ASSERT_TRUE(watcher.open(port, socketTarget(), host(), origin(), status));
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
        idle.back()->connect({boost::asio::ip::make_address("127.0.0.1"), port});
        boost::asio::write(*idle.back(), boost::asio::buffer(std::string("GET / HTTP/1.1\r\n")));
    }
    std::this_thread::sleep_for(200ms);
    const std::string refused = get("/?token=" + token, host());
    EXPECT_EQ(refused, "") << "answered beyond the limit";
    ripplex::PagePicture picture;
    EXPECT_TRUE(nextUpdate(watcher, picture));
    idle.clear();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(ripplex::statusOf(get("/?token=" + token, host())), 200);
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

// A viewer that sends garbage is closed; the other viewers go on getting frames.
TEST_F(BrowserRefusals, GarbageClosesOnlyTheViewerThatSentIt) {
    start("");
    WebSocketClient watcher;
    int status = 0;
    ASSERT_TRUE(watcher.open(port, socketTarget(), host(), origin(), status));
    ripplex::PagePicture picture;
    ASSERT_TRUE(nextUpdate(watcher, picture));

    const std::string upgrade = "GET " + socketTarget() + " HTTP/1.1\r\nHost: " + host() +
                                "\r\nOrigin: " + origin() +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    struct Garbage {
        const char* what;
        std::string frame; // sent after the upgrade
    };
    const Garbage frames[] = {
        {"an unmasked frame", std::string("\x81\x05hello", 7)},
        {"a reserved opcode", std::string("\x83\x80\x01\x02\x03\x04", 6)},
        {"reserved bits", std::string("\xf1\x80\x01\x02\x03\x04", 6)},
        {"a length beyond any message", std::string("\x81\xff\x7f\xff\xff\xff\xff\xff\xff\xff"
                                                    "\x01\x02\x03\x04",
                                                    14)},
    };
    for (const Garbage& g : frames) {
        bool closed = false;
        const std::string answer =
            ripplex::rawExchangeAfterAnswer(port, upgrade, g.frame, 10s, closed);
        EXPECT_EQ(ripplex::statusOf(answer), 101) << g.what;
        EXPECT_TRUE(closed) << g.what << ": the server kept the connection";
    }
    // Well-formed frames that are not messages of the page.
    const std::string messages[] = {"x", "", "v2", "s!", "cA", "c", std::string(300, 't')};
    for (const std::string& message : messages) {
        WebSocketClient sender;
        ASSERT_TRUE(sender.open(port, socketTarget(), host(), origin(), status));
        ASSERT_TRUE(sender.send(message));
        bool text = false;
        bool closed = false;
        for (int i = 0; i < 1000 && !closed; ++i) {
            closed = !sender.read(text, 10s).has_value();
        }
        EXPECT_TRUE(closed) << "still open after \"" << message.substr(0, 20) << "\"";
        EXPECT_NE(sender.closeCode(), 1000) << message.substr(0, 20);
    }
    // The watcher still gets new frames, and the program runs on.
    const int before = picture.updates;
    ASSERT_TRUE(nextUpdate(watcher, picture));
    ASSERT_TRUE(nextUpdate(watcher, picture));
    EXPECT_GT(picture.updates, before);
    EXPECT_FALSE(ripplex::waitFor(program, 10ms).has_value());
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

// A viewer that stops reading holds up neither the program nor the other viewers: the program
// runs its script to the end, and the viewer that reads ends with the program's last picture.
TEST_F(BrowserRefusals, AViewerThatStopsReadingHoldsUpNothing) {
    start("+240 esc", {"RIPPLEX_FPS=30"});
    WebSocketClient stalled;
    int small = 4096;
    stalled.socket().open(boost::asio::ip::tcp::v4());
    setsockopt(stalled.socket().native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    int status = 0;
    ASSERT_TRUE(stalled.open(port, socketTarget(), host(), origin(), status));
    WebSocketClient watcher;
    ASSERT_TRUE(watcher.open(port, socketTarget(), host(), origin(), status));
    ripplex::PagePicture picture;
    bool ended = false;
    while (!ended) {
        bool text = false;
        auto message = watcher.read(text, 20s);
        if (!message) {
            break;
        }
        if (text) {
            ended = std::string(message->begin(), message->end()) == "ended";
        } else {
            ASSERT_TRUE(picture.apply(*message));
        }
    }
    EXPECT_TRUE(ended) << "the watcher was not told of the end";
    std::optional<int> exit = awaitExit(60s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(*exit, 1);
    EXPECT_GT(picture.updates, 100); // it kept getting frames throughout
    IndexedPng png;
    std::string why;
    ASSERT_TRUE(readIndexedPng(folder + "/browser.png", png, why)) << why;
    EXPECT_TRUE(picture.rgb(host::LEVEL_COMPONENTS.data()) == ripplex::rgbOfPng(png));
}

// A client that sends a host key 20 times in a second (a held key, or a storm): one press. F9
// starts one recording, stopped by F9 after a pause; F12 gives one screenshot.
TEST_F(BrowserRefusals, AHeldHostKeyIsOnePress) {
    start("");
    WebSocketClient viewer;
    int status = 0;
    ASSERT_TRUE(viewer.open(port, socketTarget(), host(), origin(), status));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(viewer.send("kF9"));
        ASSERT_TRUE(viewer.send("kF12"));
        std::this_thread::sleep_for(50ms);
    }
    int screenshots = 0;
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        bool text = false;
        auto message = viewer.read(text, 500ms);
        if (message && !text && !message->empty() && (*message)[0] == host::SCREENSHOT) {
            ++screenshots;
        }
    }
    EXPECT_EQ(screenshots, 1);
    ASSERT_TRUE(viewer.send("kF9"));
    const std::string first = folder + "/ripplex-0001.gif";
    for (int i = 0; i < 100 && !std::filesystem::exists(first); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(std::filesystem::exists(first));
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
    EXPECT_FALSE(std::filesystem::exists(folder + "/ripplex-0002.gif"));
}

} // namespace
