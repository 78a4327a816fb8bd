// A headless Chromium (Debian's /usr/bin/chromium) driven through its DevTools protocol, for the
// browser display's end-to-end tests: open a page, evaluate script in it, type keys, take its
// screenshot, let it download.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/web_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace ripplex {

constexpr const char* CHROMIUM = "/usr/bin/chromium";

// A JSON string's text from the member "name":"..." at or after from; nullopt when absent.
inline std::optional<std::string> jsonString(const std::string& json, const std::string& name,
                                             std::size_t from = 0) {
    const std::string key = "\"" + name + "\":\"";
    std::size_t at = json.find(key, from);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::string text;
    for (at += key.size(); at < json.size() && json[at] != '"'; ++at) {
        if (json[at] == '\\' && at + 1 < json.size()) {
            const char escaped = json[++at];
            text += escaped == 'n' ? '\n' : escaped;
        } else {
            text += json[at];
        }
    }
    return text;
}

// A string as a JSON string literal (the texts the tests send are plain ASCII).
inline std::string jsonQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

inline std::vector<std::uint8_t> base64Decoded(const std::string& text) {
    static const std::string ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t value = ALPHABET.find(c);
        if (value == std::string::npos) {
            continue;
        }
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

class Chromium {
  public:
    // Starts Chromium with a fresh profile in folder and attaches to a new blank page of
    // width x height. running() tells whether it worked.
    Chromium(const std::string& folder, int width, int height) : folder_(folder) {
        std::filesystem::create_directories(folder + "/profile");
        std::filesystem::create_directories(folder + "/downloads");
        std::vector<std::string> argv = {CHROMIUM,
                                         "--headless",
                                         "--disable-gpu",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + folder + "/profile",
                                         "--remote-debugging-port=0",
                                         "--window-size=" + std::to_string(width) + "," +
                                             std::to_string(height)};
        if (geteuid() == 0) {
            argv.push_back("--no-sandbox"); // Chromium's sandbox refuses to run as root
        }
        argv.push_back("about:blank");
        pid_ = spawnProgram(argv, {}, folder);
        std::string port, path;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream active(folder + "/profile/DevToolsActivePort");
            if (std::getline(active, port) && std::getline(active, path)) {
                break;
            }
            if (waitFor(pid_, 50ms).has_value()) {
                pid_ = -1;
                return;
            }
        }
        int status = 0;
        if (path.empty() || !devtools_.open(static_cast<std::uint16_t>(std::stoi(port)), path,
                                            "127.0.0.1:" + port, "", status)) {
            return;
        }
        const std::string created =
            command("Target.createTarget", "{\"url\":\"about:blank\"}", false);
        const std::optional<std::string> target = jsonString(created, "targetId");
        if (!target) {
            return;
        }
        const std::string attached =
            command("Target.attachToTarget",
                    "{\"targetId\":" + jsonQuoted(*target) + ",\"flatten\":true}", false);
        const std::optional<std::string> session = jsonString(attached, "sessionId");
        if (!session) {
            return;
        }
        session_ = *session;
        // The page's viewport exactly the size asked for, whatever the browser's frame takes.
        command("Emulation.setDeviceMetricsOverride",
                "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
                    ",\"deviceScaleFactor\":1,\"mobile\":false}");
        command("Browser.setDownloadBehavior",
                "{\"behavior\":\"allow\",\"downloadPath\":" + jsonQuoted(folder + "/downloads") +
                    "}",
                false);
        running_ = true;
    }
    ~Chromium() { killAndReap(pid_); }

    bool running() const { return running_; }
    std::string downloads() const { return folder_ + "/downloads"; }

    // Sends a command (to the page, or to the browser) and gives its whole answer; empty when
    // none came.
    std::string command(const std::string& method, const std::string& params, bool page = true) {
        const int id = ++lastId_;
        std::string message =
            "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
        if (page) {
            message += ",\"sessionId\":" + jsonQuoted(session_);
        }
        message += "}";
        if (!devtools_.send(message)) {
            return {};
        }
        const std::string mark = "{\"id\":" + std::to_string(id) + ",";
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            bool text = false;
            std::optional<std::vector<std::uint8_t>> answer = devtools_.read(text, 30s);
            if (!answer) {
                return {};
            }
            std::string json(answer->begin(), answer->end());
            if (json.rfind(mark, 0) == 0) {
                return json;
            }
        }
        return {};
    }

    void navigate(const std::string& url) {
        command("Page.navigate", "{\"url\":" + jsonQuoted(url) + "}");
    }

    // The value of a script expression that gives a string; nullopt on an exception.
    std::optional<std::string> evaluate(const std::string& expression) {
        const std::string answer =
            command("Runtime.evaluate", "{\"expression\":" + jsonQuoted(expression) +
                                            ",\"returnByValue\":true,\"awaitPromise\":true}");
        if (answer.find("\"exceptionDetails\"") != std::string::npos) {
            return std::nullopt;
        }
        return jsonString(answer, "value");
    }

    // A key pressed and let go, as the keyboard gives it: key and code are the DOM's names,
    // text what it types (empty for none), virtualKey its Windows key code.
    void press(const std::string& key, const std::string& code, const std::string& text,
               int virtualKey) {
        const std::string common = "\"key\":" + jsonQuoted(key) + ",\"code\":" + jsonQuoted(code) +
                                   ",\"windowsVirtualKeyCode\":" + std::to_string(virtualKey);
        const std::string down =
            text.empty()
                ? "{\"type\":\"rawKeyDown\"," + common + "}"
                : "{\"type\":\"keyDown\",\"text\":" + jsonQuoted(text) + "," + common + "}";
        command("Input.dispatchKeyEvent", down);
        command("Input.dispatchKeyEvent", "{\"type\":\"keyUp\"," + common + "}");
    }

    // The page's screenshot as PNG bytes.
    std::vector<std::uint8_t> screenshot() {
        const std::string answer = command("Page.captureScreenshot", "{\"format\":\"png\"}");
        const std::optional<std::string> data = jsonString(answer, "data");
        return data ? base64Decoded(*data) : std::vector<std::uint8_t>{};
    }

  private:
    std::string folder_;
    pid_t pid_ = -1;
    WebSocketClient devtools_;
    std::string session_;
    int lastId_ = 0;
    bool running_ = false;
};

} // namespace ripplex
