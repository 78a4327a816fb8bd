/*
 * Collects a session's keyboard traffic and turns it into key script text. Each byte read takes
 * with it the count of fruitless tests before it, and the count then starts again. keyScriptOf
 * builds the text from those pairs, and what is still counted at the end becomes the closing
 * pause. The state is one log for the whole process and a flag: events before startKeyLog are
 * ignored, and resetKeyLog discards the log, so writeKeyLog has to come before it.
 */
#include "host/key_script/key_log.h"

#include "host/key_script/key_script.h"
#include "host/private/write_whole.h"
#include "host/terminal_text.h"
#include "pc/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

// The longest pause a script token holds; longer ones are written as several.
constexpr std::uint64_t MAX_PAUSE = 1000000000;

class KeyLog {
  public:
    void answered(bool waiting) {
        // A test that finds a key neither adds to the count nor clears it; only reading the byte
        // does that.
        if (!waiting) {
            ++quiet_;
        }
    }
    void read(std::uint8_t byte) {
        bytes.push_back({quiet_, byte});
        quiet_ = 0;
    }

    std::string script() const { return host::keyScriptOf(bytes, quiet_); }

    std::string path;
    std::vector<host::LoggedKey> bytes;

  private:
    std::uint64_t quiet_ = 0;
};

KeyLog keyLog;
bool logging = false;

} // namespace

namespace host {

std::string keyScriptOf(const std::vector<LoggedKey>& keys, std::uint64_t trailingQuiet) {
    std::string text;
    auto pause = [&text](std::uint64_t tests) {
        while (tests > 0) {
            // 2500000000 tests become +1000000000 twice and then +500000000, each on its own line.
            // A count of 0 writes nothing, so bytes typed together stay on one line.
            const std::uint64_t part = tests < MAX_PAUSE ? tests : MAX_PAUSE;
            if (!text.empty() && text.back() != '\n') {
                text += '\n';
            }
            text += '+' + std::to_string(part);
            tests -= part;
        }
    };
    auto token = [&text](const std::string& word) {
        if (!text.empty() && text.back() != '\n') {
            text += ' ';
        }
        text += word;
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        pause(keys[i].quietTests);
        const std::uint8_t byte = keys[i].byte;
        // A scan code read with no test reporting nothing since its zero arrived with it.
        if (byte == 0 && i + 1 < keys.size() && keys[i + 1].quietTests == 0) {
            // Advancing i here consumes the scan code, so the loop does not write it a second time
            // as a plain byte.
            const std::uint8_t code = keys[++i].byte;
            if (const char* name = keyScriptName(code, true)) {
                token(name);
            } else {
                token("#0");
                token('#' + std::to_string(code));
            }
        } else if (const char* name = keyScriptName(byte, false)) {
            token(name);
        } else if (byte > 32 && byte < 127) {
            // "#" and "+" need no escape: the parser takes a single character as itself before it
            // looks for prefixes.
            token(std::string(1, static_cast<char>(byte)));
        } else {
            // Control codes without a name, bytes from 127 up and a zero with no scan code right
            // after it end here: 200 becomes #200.
            token('#' + std::to_string(byte));
        }
    }
    pause(trailingQuiet);
    if (!text.empty()) {
        text += '\n';
    }
    return text;
}

bool checkKeyLogPath(const std::string& path, const std::vector<std::string>& others,
                     std::string& message) {
    const std::string start = "ripplex: RIPPLEX_KEYLOG=\"" + escapeForTerminal(path) + "\": ";
    std::string reason;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        reason = "is a folder";
    }
    // Once the folder test has set a reason, checkWritable is not called, so that reason reaches
    // the message.
    if (!reason.empty() || !checkWritable(path, reason)) {
        message = start + "cannot write there: " + reason;
        return false;
    }
    for (const std::string& other : others) {
        // An empty entry stands for a file that was not asked for.
        if (!other.empty() && sameFileTarget(path, other)) {
            message = start + "names the same file as \"" + escapeForTerminal(other) + "\"";
            return false;
        }
    }
    return true;
}

void startKeyLog(std::string path) {
    keyLog = KeyLog{};
    keyLog.path = std::move(path);
    logging = true;
}

void logKeyAnswer(bool waiting) {
    if (logging) {
        keyLog.answered(waiting);
    }
}

void logKeyRead(std::uint8_t byte) {
    if (logging) {
        keyLog.read(byte);
    }
}

std::string keyLogScript() {
    return keyLog.script();
}

void writeKeyLog() {
    // The path is empty when no log was started or when it is kept in memory only.
    if (keyLog.path.empty()) {
        return;
    }
    const std::string text = keyLog.script();
    std::string reason;
    const bool written = writeWhole(
        keyLog.path,
        [&text](std::FILE* file, std::string& why) {
            // An empty log counts as written, since fwrite then returns the 0 it is compared with.
            if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
                why = std::strerror(errno);
                return false;
            }
            return true;
        },
        reason);
    if (!written) {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: cannot write key log \"%s\": %s\n",
                     escapeForTerminal(keyLog.path).c_str(), reason.c_str());
    }
}

void resetKeyLog() {
    keyLog = KeyLog{};
    logging = false;
}

} // namespace host
