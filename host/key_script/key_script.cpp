// The key script language: blank-separated tokens naming keys, raw bytes and pauses, and
// comments to the end of a line.
#include "host/key_script/key_script.h"

#include "host/parse_digits.h"
#include "pc/pc.h"

#include <cstring>
#include <utility>

namespace host {
namespace {

struct NamedKey {
    const char* name;
    std::uint8_t extended; // 0: a plain byte; otherwise 0 is typed first
    std::uint8_t byte;
};

// Read in both directions: appendToken goes from name to bytes, keyScriptName from bytes to name.
// A name written into a key log therefore parses back to the same bytes.
const NamedKey namedKeys[] = {
    {"esc", 0, 27},
    {"space", 0, 32},
    {"enter", 0, 13},
    {"tab", 0, 9},
    {"backspace", 0, 8},
    {"up", 1, PC_SCAN_UP},
    {"down", 1, PC_SCAN_DOWN},
    {"left", 1, PC_SCAN_LEFT},
    {"right", 1, PC_SCAN_RIGHT},
    {"f1", 1, pcScanF(1)},
    {"f2", 1, pcScanF(2)},
    {"f3", 1, pcScanF(3)},
    {"f4", 1, pcScanF(4)},
    {"f5", 1, pcScanF(5)},
    {"f6", 1, pcScanF(6)},
    {"f7", 1, pcScanF(7)},
    {"f8", 1, pcScanF(8)},
    {"f9", 1, pcScanF(9)},
    {"f10", 1, pcScanF(10)},
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A token that starts with this begins a comment, which runs to the end of the line. No valid
// key token starts with it ("-" alone types "-").
constexpr std::string_view COMMENT_MARK = "--";

// Appends the entries one token stands for, or gives false and leaves script as it was. The token
// must not be empty, because its first character is read unchecked; parseKeyScript ensures that.
bool appendToken(std::string_view token, pc::KeyScript& script) {
    // Tested before the prefixes, so that "#" and "+" alone type themselves.
    if (token.size() == 1) {
        unsigned char c = static_cast<unsigned char>(token[0]);
        if (c > 32 && c < 127) {
            script.push_back({false, c});
            return true;
        }
        return false;
    }
    if (token[0] == '#') {
        std::optional<std::uint32_t> byte = parseDigits(token.substr(1), 0, 255);
        if (byte) {
            script.push_back({false, *byte});
        }
        return byte.has_value();
    }
    if (token[0] == '+') {
        // A pause is one entry holding its count: +3 appends {true, 3}. The upper limit equals the
        // key log's MAX_PAUSE; if the log wrote longer pauses, its scripts would be refused here.
        std::optional<std::uint32_t> waits = parseDigits(token.substr(1), 0, 1000000000);
        if (waits) {
            script.push_back({true, *waits});
        }
        return waits.has_value();
    }
    for (const NamedKey& key : namedKeys) {
        if (token == key.name) {
            if (key.extended) {
                // An extended key takes two entries, the zero and then its scan code.
                script.push_back({false, PC_KEY_EXTENDED});
            }
            script.push_back({false, key.byte});
            return true;
        }
    }
    return false;
}

} // namespace

const char* keyScriptName(std::uint8_t byte, bool extended) {
    for (const NamedKey& key : namedKeys) {
        // Both must match, because the same number can be a plain byte and a scan code.
        if (key.byte == byte && (key.extended != 0) == extended) {
            return key.name;
        }
    }
    return nullptr;
}

std::optional<pc::KeyScript> parseKeyScript(std::string_view text, std::string& badToken) {
    pc::KeyScript script;
    std::size_t i = 0;
    // "a +2 esc" gives three entries: the byte 97, a pause of 2 and the byte 27. Text with only
    // blanks and comments gives an empty script, which is a success.
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !isBlank(text[end])) {
            ++end;
        }
        std::string_view token = text.substr(i, end - i);
        // The mark counts only at a token's start: "a --b" types a, while "a--b" is a bad token.
        if (token.substr(0, COMMENT_MARK.size()) == COMMENT_MARK) {
            const std::size_t lineEnd = text.find('\n', i);
            i = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
            continue;
        }
        if (!appendToken(token, script)) {
            // Copied, because the token is only a view into the caller's text.
            badToken = std::string(token);
            return std::nullopt;
        }
        i = end;
    }
    return script;
}

bool loadKeyScript(std::string_view text) {
    std::string badToken;
    std::optional<pc::KeyScript> script = parseKeyScript(text, badToken);
    if (!script) {
        return false;
    }
    pc::setKeyScript(std::move(*script));
    return true;
}

} // namespace host
