#include "host/key_script/key_log.h"

#include "host/key_script/key_script.h"
#include "host/key_script/key_script_file.h"
#include "host/private/write_whole.h"
#include "host/terminal_text.h"
#include "pc/machine.h"
#include "process/memory_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

// The longest pause a script token holds; longer ones are written as several.
constexpr std::uint64_t MAX_PAUSE = 1000000000;
// The most a key adds to its script: a token (the longest is "#0 #255") and its blank, and for
// each MAX_PAUSE of its pause a line "+1000000000".
constexpr std::size_t MAX_KEY_CHARACTERS = 8;
constexpr std::size_t MAX_PAUSE_CHARACTERS = 12;

class KeyLog {
  public:
    void answered(bool waiting) {
        if (!waiting && stoppedBy.empty()) {
            ++quiet_;
        }
    }
    // Logs the byte; the log stops before a script that could not be read back (longer than a
    // script file may be) or when there is no room left.
    void read(std::uint8_t byte) {
        if (!stoppedBy.empty()) {
            return;
        }
        const std::size_t adds =
            MAX_KEY_CHARACTERS + MAX_PAUSE_CHARACTERS * (1 + quiet_ / MAX_PAUSE);
        if (bound_ + adds + MAX_PAUSE_CHARACTERS > host::MAX_SCRIPT_BYTES) {
            stoppedBy = "a script read back holds at most 64 MiB";
            return;
        }
        if (bytes.size() == bytes.capacity() && !grow()) {
            stoppedBy = "out of memory";
            return;
        }
        bytes.push_back({quiet_, byte});
        bound_ += adds;
        quiet_ = 0;
    }
    std::uint64_t trailingQuiet() const { return quiet_; }

    std::string path;
    std::vector<host::LoggedKey> bytes;
    std::string stoppedBy; // why the log stopped before the end, if it did

  private:
    bool grow() {
        const std::size_t wanted = std::max<std::size_t>(4096, bytes.capacity() * 2);
        if (!process::hostHasRoomFor(wanted * sizeof(host::LoggedKey),
                                     bytes.capacity() * sizeof(host::LoggedKey))) {
            return false;
        }
        try {
            bytes.reserve(wanted);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    std::uint64_t quiet_ = 0;
    std::size_t bound_ = 0; // the script's length is at most this
};

KeyLog keyLog;
bool logging = false;

// The script of the keys, a piece at a time through put (see keyScriptOf). Each piece is short:
// no piece needs memory of its own beyond a short string's.
template <typename Put>
void putKeyScript(const std::vector<host::LoggedKey>& keys, std::uint64_t trailingQuiet, Put put) {
    char last = '\n'; // nothing yet, or a line ended
    auto write = [&](std::string_view piece) {
        put(piece);
        last = piece.back();
    };
    auto separate = [&](char separator) {
        if (last != '\n') {
            write(std::string_view(&separator, 1));
        }
    };
    auto pause = [&](std::uint64_t tests) {
        while (tests > 0) {
            const std::uint64_t part = tests < MAX_PAUSE ? tests : MAX_PAUSE;
            separate('\n');
            write('+' + std::to_string(part));
            tests -= part;
        }
    };
    auto token = [&](std::string_view word) {
        separate(' ');
        write(word);
    };
    bool any = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        any = true;
        pause(keys[i].quietTests);
        const std::uint8_t byte = keys[i].byte;
        // A scan code read with no test reporting nothing since its zero arrived with it.
        if (byte == 0 && i + 1 < keys.size() && keys[i + 1].quietTests == 0) {
            const std::uint8_t code = keys[++i].byte;
            if (const char* name = host::keyScriptName(code, true)) {
                token(name);
            } else {
                token("#0");
                token('#' + std::to_string(code));
            }
        } else if (const char* name = host::keyScriptName(byte, false)) {
            token(name);
        } else if (byte > 32 && byte < 127) {
            const char character = static_cast<char>(byte);
            token(std::string_view(&character, 1));
        } else {
            token('#' + std::to_string(byte));
        }
    }
    any = any || trailingQuiet > 0;
    pause(trailingQuiet);
    if (any) {
        write("\n");
    }
}

} // namespace

namespace host {

std::string keyScriptOf(const std::vector<LoggedKey>& keys, std::uint64_t trailingQuiet) {
    std::string text;
    putKeyScript(keys, trailingQuiet, [&text](std::string_view piece) { text += piece; });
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
    return keyScriptOf(keyLog.bytes, keyLog.trailingQuiet());
}

void writeKeyLog() {
    if (keyLog.path.empty()) {
        return;
    }
    std::string reason;
    bool written = false;
    try {
        written = writeWhole(
            keyLog.path,
            [](std::FILE* file, std::string& why) {
                bool good = true;
                putKeyScript(keyLog.bytes, keyLog.trailingQuiet(), [&](std::string_view piece) {
                    good = good && std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
                });
                if (!good) {
                    why = std::strerror(errno);
                }
                return good;
            },
            reason);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    }
    const std::string shown = escapeForTerminal(keyLog.path);
    if (!written) {
        pc::noteFileFailure();
        std::fprintf(stderr, "ripplex: cannot write key log \"%s\": %s\n", shown.c_str(),
                     reason.c_str());
    } else if (!keyLog.stoppedBy.empty()) {
        std::fprintf(stderr, "ripplex: key log \"%s\" stopped at %zu keys (%s)\n", shown.c_str(),
                     keyLog.bytes.size(), keyLog.stoppedBy.c_str());
    }
}

void resetKeyLog() {
    keyLog = KeyLog{};
    logging = false;
}

} // namespace host
