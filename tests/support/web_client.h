// A small HTTP and WebSocket client for the browser display's tests and benchmark (Boost.Beast):
// every operation bounded in time, nothing kept between calls but the connection.
#pragma once

#include <utility> // before Asio, whose awaitable.hpp uses std::exchange unincluded

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ripplex {

namespace web {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
} // namespace web

// Runs io until done is set or the time is up; false on time out (the operation is cancelled).
template <typename Socket>
bool runUntil(web::asio::io_context& io, Socket& socket, const bool& done,
              std::chrono::milliseconds limit) {
    io.restart();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        io.run_one_for(deadline - std::chrono::steady_clock::now());
    }
    if (!done) {
        web::beast::error_code ignored;
        socket.cancel(ignored);
        io.restart();
        io.run_for(std::chrono::milliseconds(200)); // the cancelled handlers
        return false;
    }
    return true;
}

// Sends raw bytes to 127.0.0.1:port and gives everything the server answers until it closes
// (or the time is up).
inline std::string rawExchange(std::uint16_t port, const std::string& bytes,
                               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    using namespace web;
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code error;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, error);
    if (error) {
        return "connect: " + error.message();
    }
    asio::write(socket, asio::buffer(bytes), error);
    std::string answer;
    char chunk[4096];
    bool done = false;
    std::function<void()> readMore = [&] {
        socket.async_read_some(asio::buffer(chunk), [&](beast::error_code e, std::size_t n) {
            answer.append(chunk, n);
            if (e) {
                done = true;
            } else {
                readMore();
            }
        });
    };
    readMore();
    runUntil(io, socket, done, limit);
    return answer;
}

// Sends first to 127.0.0.1:port, waits for the end of the answer's headers, then sends then
// and gives everything the server answers until it closes (closed) or the time is up.
inline std::string rawExchangeAfterAnswer(std::uint16_t port, const std::string& first,
                                          const std::string& then, std::chrono::milliseconds limit,
                                          bool& closed) {
    using namespace web;
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code error;
    closed = false;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, error);
    if (error) {
        return "connect: " + error.message();
    }
    asio::write(socket, asio::buffer(first), error);
    std::string answer;
    char chunk[4096];
    bool done = false, sent = false;
    std::function<void()> readMore = [&] {
        socket.async_read_some(asio::buffer(chunk), [&](beast::error_code e, std::size_t n) {
            answer.append(chunk, n);
            if (!sent && answer.find("\r\n\r\n") != std::string::npos) {
                sent = true;
                beast::error_code ignored;
                asio::write(socket, asio::buffer(then), ignored);
            }
            if (e) {
                done = true;
            } else {
                readMore();
            }
        });
    };
    readMore();
    closed = runUntil(io, socket, done, limit);
    return answer;
}

// The status of the first line of an HTTP answer ("HTTP/1.1 403 Forbidden": 403); 0 for none.
inline int statusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) {
        return 0;
    }
    return std::atoi(answer.c_str() + 9);
}

// A WebSocket to 127.0.0.1:port as a page would open it.
class WebSocketClient {
  public:
    // Opens target with the Host and Origin given (no Origin when empty); on refusal gives
    // false and the HTTP status in status (0 when there was no answer).
    bool open(std::uint16_t port, const std::string& target, const std::string& host,
              const std::string& origin, int& status,
              std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        using namespace web;
        beast::error_code error;
        ws_.next_layer().socket().connect({asio::ip::make_address("127.0.0.1"), port}, error);
        if (error) {
            status = 0;
            return false;
        }
        ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
            if (!origin.empty()) {
                req.set(http::field::origin, origin);
            }
        }));
        ws_.read_message_max(4 << 20);
        websocket::response_type response;
        bool done = false;
        ws_.async_handshake(response, host, target, [&](beast::error_code e) {
            error = e;
            done = true;
        });
        if (!runUntil(io_, ws_.next_layer().socket(), done, limit)) {
            status = 0;
            return false;
        }
        status = static_cast<int>(response.result_int());
        return !error;
    }

    // The next message; nullopt when the connection closed, broke or the time ran out.
    std::optional<std::vector<std::uint8_t>> read(bool& text, std::chrono::milliseconds limit) {
        using namespace web;
        buffer_.clear();
        beast::error_code error;
        bool done = false;
        ws_.async_read(buffer_, [&](beast::error_code e, std::size_t) {
            error = e;
            done = true;
        });
        if (!runUntil(io_, ws_.next_layer().socket(), done, limit) || error) {
            closeReason_ = error ? error.message() : "timed out";
            return std::nullopt;
        }
        text = ws_.got_text();
        const auto data = static_cast<const std::uint8_t*>(buffer_.data().data());
        return std::vector<std::uint8_t>(data, data + buffer_.size());
    }

    bool send(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        using namespace web;
        beast::error_code error;
        bool done = false;
        ws_.text(true);
        ws_.async_write(asio::buffer(text), [&](beast::error_code e, std::size_t) {
            error = e;
            done = true;
        });
        return runUntil(io_, ws_.next_layer().socket(), done, limit) && !error;
    }

    // The close code the server sent, once a read has failed.
    int closeCode() const { return static_cast<int>(ws_.reason().code); }
    const std::string& closeReason() const { return closeReason_; }
    web::tcp::socket& socket() { return ws_.next_layer().socket(); }

  private:
    web::asio::io_context io_;
    web::websocket::stream<web::beast::tcp_stream> ws_{io_};
    web::beast::flat_buffer buffer_;
    std::string closeReason_;
};

// The picture a page builds from the display's messages: frame updates applied, indices and
// 6-bit DAC, as the page keeps them.
struct PagePicture {
    std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(768);
    int updates = 0;

    // Applies a frame update; false for a message that is none or is malformed.
    bool apply(const std::vector<std::uint8_t>& m) {
        if (m.size() < 6 || m[0] != 1) {
            return false;
        }
        const bool hasDac = (m[1] & 1) != 0;
        const std::size_t first = m[2] | (m[3] << 8), rows = m[4] | (m[5] << 8);
        std::size_t at = 6;
        if (first + rows > 200 || m.size() != at + (hasDac ? 768 : 0) + rows * 320) {
            return false;
        }
        if (hasDac) {
            std::copy(m.begin() + 6, m.begin() + 6 + 768, dac.begin());
            at += 768;
        }
        std::copy(m.begin() + static_cast<std::ptrdiff_t>(at), m.end(),
                  indices.begin() + static_cast<std::ptrdiff_t>(first * 320));
        ++updates;
        return true;
    }

    // Red, green, blue a pixel through the 6-to-8-bit expansion given (64 entries).
    std::vector<std::uint8_t> rgb(const std::uint8_t* levels) const {
        std::vector<std::uint8_t> out;
        out.reserve(64000 * 3);
        for (std::uint8_t index : indices) {
            for (int c = 0; c < 3; ++c) {
                out.push_back(levels[dac[index * 3 + c] & 63]);
            }
        }
        return out;
    }
};

} // namespace ripplex
