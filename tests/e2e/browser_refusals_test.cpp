// The browser display's refusals, through plain HTTP and WebSocket clients: the token, the Host,
// the Origin, the number of viewers, sizes, garbage, and a viewer that stops reading.
#include "tests/e2e/browser_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/web_client.h"

#include "host/display/browser/browser_wire.h"
#include "host/media/screen_colours.h"
#include "host/terminal_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/socket.h>
#include <thread>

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
        {"a second Host",
         "GET /?token=" + token + " HTTP/1.1\r\nHost: " + host() +
             "\r\nHost: attacker.example\r\n\r\n",
         400},
        {"a second Origin",
         "GET " + socketTarget() + " HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: " + origin() +
             "\r\nOrigin: http://attacker.example\r\nUpgrade: websocket\r\nConnection: "
             "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
             "Sec-WebSocket-Version: 13\r\n\r\n",
         400},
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

// The descriptors the program has open.
int openDescriptors(pid_t pid) {
    int count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Connections that never finish their request cannot keep anyone out: however many are held
// open (and opened again as they are closed), a page asked for with the token is served, a
// viewer gets in and the viewers go on; the descriptors they take stay bounded.
TEST_F(BrowserRefusals, SilentConnectionsKeepNoViewerOut) {
    start("");
    WebSocketClient watcher;
    int status = 0;
    ASSERT_TRUE(watcher.open(port, socketTarget(), host(), origin(), status));
    const int before = openDescriptors(program);
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> silent;
    auto openSilent = [&](int count) {
        for (int i = 0; i < count; ++i) {
            silent.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
            silent.back()->connect({boost::asio::ip::make_address("127.0.0.1"), port});
            boost::asio::write(*silent.back(),
                               boost::asio::buffer(std::string("GET / HTTP/1.1\r\n")));
        }
    };
    openSilent(64);
    std::this_thread::sleep_for(200ms);
    for (int round = 0; round < 10; ++round) {
        EXPECT_EQ(ripplex::statusOf(get("/?token=" + token, host())), 200) << "round " << round;
        WebSocketClient viewer;
        EXPECT_TRUE(viewer.open(port, socketTarget(), host(), origin(), status))
            << "round " << round << ": " << status;
        openSilent(64); // as many again, the closed ones opened again
        std::this_thread::sleep_for(50ms);
    }
    ripplex::PagePicture picture;
    EXPECT_TRUE(nextUpdate(watcher, picture));
    EXPECT_LE(openDescriptors(program), before + 64 + 8) << "beyond the limit's descriptors";
    silent.clear();
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

// A fixed port can be listened on again at once after a run that served a page (its closed
// connections wait out TIME_WAIT on it); a second program on it while the first runs is still
// refused.
TEST_F(BrowserRefusals, AFixedPortIsFreeAgainAtOnce) {
    std::uint16_t fixed = 0;
    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        fixed = probe.local_endpoint().port();
    }
    const std::string listen = "RIPPLEX_LISTEN=" + std::to_string(fixed);
    start("", {listen});
    ASSERT_EQ(port, fixed);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ripplex::statusOf(get("/?token=" + token, host())), 200);
    }
    ScratchDir other;
    const pid_t second = ripplex::spawnProgram(
        {RIPPLEX_BINARY}, {"RIPPLEX_DISPLAY=browser", "RIPPLEX_KEYS=esc", listen}, other.path());
    EXPECT_EQ(ripplex::waitFor(second, 20s), std::optional<int>(2));
    const std::string refused = ripplex::readWhole(other.file("stderr.txt"));
    EXPECT_NE(refused.find("Address already in use"), std::string::npos) << refused;
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
    takeErr();
    start("", {listen});
    EXPECT_EQ(port, fixed);
    EXPECT_EQ(ripplex::statusOf(get("/?token=" + token, host())), 200);
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

// What browsers send for the URL printed: an IPv4-mapped listen address as Chromium writes it,
// and no port for 80 (where this user may listen there). The loopback in any spelling gets no
// warning.
TEST_F(BrowserRefusals, TheHostBrowsersSendForTheURLPrinted) {
    start("", {"RIPPLEX_LISTEN=[::ffff:127.0.0.1]:0"});
    EXPECT_NE(url.find("http://[::ffff:127.0.0.1]:"), std::string::npos) << url;
    const std::string page = "/?token=" + token, at = ":" + std::to_string(port);
    EXPECT_EQ(ripplex::statusOf(get(page, "[::ffff:7f00:1]" + at)), 200);
    EXPECT_EQ(ripplex::statusOf(get(page, "[::ffff:127.0.0.1]" + at)), 200);
    EXPECT_EQ(ripplex::statusOf(get(page, "127.0.0.1" + at)), 200);
    EXPECT_EQ(ripplex::statusOf(get(page, "[::ffff:7f00:2]" + at)), 403);
    WebSocketClient viewer;
    int status = 0;
    EXPECT_TRUE(viewer.open(port, socketTarget(), "[::ffff:7f00:1]" + at,
                            "http://[::ffff:7f00:1]" + at, status))
        << status;
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
    EXPECT_EQ(takeErr().find("warning"), std::string::npos);

    for (const char* spelling : {"RIPPLEX_LISTEN=[0:0::1]:0", "RIPPLEX_LISTEN=127.0.0.1:0"}) {
        start("", {spelling});
        kill(program, SIGTERM);
        EXPECT_EQ(awaitExit(), 143);
        EXPECT_EQ(takeErr().find("warning"), std::string::npos) << spelling;
    }

    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(io);
        boost::system::error_code error;
        probe.open(boost::asio::ip::tcp::v4(), error);
        probe.bind({boost::asio::ip::make_address("127.0.0.1"), 80}, error);
        if (error) {
            GTEST_SKIP() << "port 80 cannot be listened on here: " << error.message();
        }
    }
    start("", {"RIPPLEX_LISTEN=80"});
    ASSERT_EQ(port, 80);
    const std::string page80 = "/?token=" + token;
    EXPECT_EQ(ripplex::statusOf(get(page80, "127.0.0.1")), 200);
    EXPECT_EQ(ripplex::statusOf(get(page80, "localhost")), 200);
    EXPECT_EQ(ripplex::statusOf(get(page80, "127.0.0.1:80")), 200);
    EXPECT_EQ(ripplex::statusOf(get(page80, "127.0.0.1:8080")), 403);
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

// A viewer that only watches sends nothing: the server pings it, and keeps it while it answers
// (as every WebSocket client does), however long it sends nothing else. A client that never
// answers is dropped once it has been silent for 30 s.
// The host keys a page types show in that page only: its palette view, its screenshot's
// download, its full screen; another viewer of the same run sees none of them.
TEST_F(BrowserRefusals, AHostKeyShowsOnlyInThePageThatTypedIt) {
    start("");
    WebSocketClient typing, watching;
    int status = 0;
    ASSERT_TRUE(typing.open(port, socketTarget(), host(), origin(), status));
    ASSERT_TRUE(watching.open(port, socketTarget(), host(), origin(), status));
    ASSERT_TRUE(typing.send("kF11"));
    ASSERT_TRUE(typing.send("kF12"));
    ASSERT_TRUE(typing.send("kF7"));
    struct Seen {
        int paletteOn = 0, paletteViews = 0, screenshots = 0, fullScreens = 0;
    };
    auto look = [](WebSocketClient& viewer, Seen& seen) {
        const auto until = std::chrono::steady_clock::now() + 1500ms;
        while (std::chrono::steady_clock::now() < until) {
            bool text = false;
            auto message = viewer.read(text, 300ms);
            if (!message || message->empty()) {
                continue;
            }
            if (text) {
                const std::string said(message->begin(), message->end());
                seen.paletteOn += said == "palette 1";
                seen.fullScreens += said == "fullscreen";
            } else {
                seen.paletteViews += (*message)[0] == host::PALETTE_VIEW;
                seen.screenshots += (*message)[0] == host::SCREENSHOT;
            }
        }
    };
    Seen byTyping, byWatching;
    std::thread other([&] { look(watching, byWatching); });
    look(typing, byTyping);
    other.join();
    EXPECT_EQ(byTyping.paletteOn, 1);
    EXPECT_GE(byTyping.paletteViews, 1);
    EXPECT_EQ(byTyping.screenshots, 1);
    EXPECT_EQ(byTyping.fullScreens, 1);
    EXPECT_EQ(byWatching.paletteOn + byWatching.paletteViews + byWatching.screenshots +
                  byWatching.fullScreens,
              0);
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

TEST_F(BrowserRefusals, IdleViewersArePingedAndKeptWhileTheyAnswer) {
    start("");
    const std::string upgrade = "GET " + socketTarget() + " HTTP/1.1\r\nHost: " + host() +
                                "\r\nOrigin: " + origin() +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    // The silent client reads everything and answers nothing, on a thread of its own.
    std::atomic<double> silentEnded{-1};
    std::atomic<bool> pinged{false};
    const auto begun = std::chrono::steady_clock::now();
    std::thread silent([&] {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        boost::asio::write(socket, boost::asio::buffer(upgrade));
        const timeval limit{60, 0};
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string seen;
        std::size_t at = std::string::npos; // the next frame's start, once the answer is read
        char buffer[65536];
        for (;;) {
            const ssize_t n = recv(socket.native_handle(), buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            seen.append(buffer, static_cast<std::size_t>(n));
            if (at == std::string::npos && seen.find("\r\n\r\n") != std::string::npos) {
                at = seen.find("\r\n\r\n") + 4;
            }
            // The server's frames, unmasked: opcode, length (7 bits, or 16 or 64 after).
            while (at != std::string::npos && seen.size() >= at + 2) {
                const auto byte = [&](std::size_t i) {
                    return static_cast<std::uint64_t>(static_cast<unsigned char>(seen[at + i]));
                };
                std::uint64_t length = byte(1) & 127;
                std::size_t header = 2;
                if (length == 126 && seen.size() >= at + 4) {
                    length = byte(2) << 8 | byte(3), header = 4;
                } else if (length == 127 && seen.size() >= at + 10) {
                    length = 0, header = 10;
                    for (std::size_t i = 2; i < 10; ++i) {
                        length = length << 8 | byte(i);
                    }
                } else if (length >= 126) {
                    break;
                }
                if (seen.size() < at + header + length) {
                    break;
                }
                pinged = pinged || (byte(0) & 15) == 9;
                at += header + length;
            }
            if (at != std::string::npos) {
                seen.erase(0, at); // what is parsed is done with
                at = 0;
            }
        }
        silentEnded =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    });
    WebSocketClient watcher;
    int status = 0;
    ASSERT_TRUE(watcher.open(port, socketTarget(), host(), origin(), status));
    ripplex::PagePicture picture;
    while (std::chrono::steady_clock::now() - begun < 40s) {
        ASSERT_TRUE(nextUpdate(watcher, picture)) << "the answering viewer was dropped";
    }
    silent.join();
    EXPECT_TRUE(pinged);
    EXPECT_GE(silentEnded.load(), 25.0);
    EXPECT_LE(silentEnded.load(), 40.0);
    ASSERT_TRUE(nextUpdate(watcher, picture));
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
}

// The host's notices reach every page as the window's title has them, in plain ASCII even for a
// folder whose name is not UTF-8 (a WebSocket's text must be): the recording's mark, then the
// name saved.
TEST_F(BrowserRefusals, NoticesReachThePageInPlainText) {
    const std::string pictures = folder + "/odd\xff\x1b[31m";
    start("", {"RIPPLEX_PICTURES=" + pictures});
    WebSocketClient viewer;
    int status = 0;
    ASSERT_TRUE(viewer.open(port, socketTarget(), host(), origin(), status));
    std::vector<std::string> notices;
    // Reads until span has passed and the next message has come. A read that times out leaves
    // the client's stream unusable, so each waits long (a slow or emulated machine can be quiet
    // for a while as the recording runs); a real silence still fails.
    auto readFor = [&](std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            bool text = false;
            auto message = viewer.read(text, 20s);
            ASSERT_TRUE(message) << viewer.closeReason();
            if (text) {
                const std::string line(message->begin(), message->end());
                if (line.rfind("notice ", 0) == 0) {
                    notices.push_back(line.substr(7));
                }
            }
        }
    };
    ASSERT_TRUE(viewer.send("kF9"));
    readFor(1500ms); // past the held key's time
    ASSERT_TRUE(viewer.send("kF9"));
    readFor(1500ms);
    kill(program, SIGTERM);
    EXPECT_EQ(awaitExit(), 143);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.front().rfind("REC ", 0), 0u) << notices.front();
    EXPECT_NE(std::find(notices.begin(), notices.end(),
                        "ripplex-0001.gif saved in " + host::escapeForTerminal(pictures)),
              notices.end())
        << notices.back();
    for (const std::string& notice : notices) {
        EXPECT_EQ(
            std::find_if(notice.begin(), notice.end(), [](char c) { return c < 0x20 || c > 0x7E; }),
            notice.end())
            << notice;
    }
}

} // namespace
