#include "host/display/keymap_terminal.h"

#include "host/display/keymap_cp437.h"
#include "pc/pc.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

constexpr char ESC = '\x1b';
constexpr int F12 = -1;    // F11 and F12 have no scan code of the PC's console
constexpr int NO_KEY = -2; // a sequence that is no key of the console: dropped
constexpr int F11 = -3;

// Scan codes of the keys written as ESC [ number ~ (xterm, VT220, rxvt, Linux console).
int tildeKey(int number) {
    switch (number) {
    case 1:
    case 7:
        return PC_SCAN_HOME;
    case 2:
        return PC_SCAN_INSERT;
    case 3:
        return PC_SCAN_DELETE;
    case 4:
    case 8:
        return PC_SCAN_END;
    case 5:
        return PC_SCAN_PAGE_UP;
    case 6:
        return PC_SCAN_PAGE_DOWN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return pcScanF(1 + number - 11); // F1 to F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return pcScanF(6 + number - 17); // F6 to F10
    case 23:
        return F11;
    case 24:
        return F12;
    default:
        return NO_KEY;
    }
}

// Scan codes of the keys written as ESC [ letter or ESC O letter.
int letterKey(char letter) {
    switch (letter) {
    case 'A':
        return PC_SCAN_UP;
    case 'B':
        return PC_SCAN_DOWN;
    case 'C':
        return PC_SCAN_RIGHT;
    case 'D':
        return PC_SCAN_LEFT;
    case 'H':
        return PC_SCAN_HOME;
    case 'F':
        return PC_SCAN_END;
    case 'P':
        return pcScanF(1);
    case 'Q':
        return pcScanF(2);
    case 'R':
        return pcScanF(3);
    case 'S':
        return pcScanF(4);
    default:
        return NO_KEY;
    }
}

struct Sequence {
    std::size_t length; // 0: not complete yet
    int scanCode;       // or F11, F12 or NO_KEY
};

// An escape sequence at the front of text, which starts with ESC [ or ESC O. Modifier
// parameters (ESC [ 1 ; 5 A) are ignored: Ctrl+Up is Up.
Sequence escapeSequence(std::string_view text) {
    if (text.size() < 3) {
        return {0, NO_KEY};
    }
    if (text[1] == 'O') {
        const unsigned char c = static_cast<unsigned char>(text[2]);
        // Not followed by a final byte, ESC O is no sequence but Alt+O: the rest stands alone.
        return c >= 0x40 && c <= 0x7E ? Sequence{3, letterKey(text[2])} : Sequence{2, NO_KEY};
    }
    if (text[2] == '[') { // Linux console: ESC [ [ A to E are F1 to F5
        if (text.size() < 4) {
            return {0, NO_KEY};
        }
        char letter = text[3];
        return {4, letter >= 'A' && letter <= 'E' ? pcScanF(1 + letter - 'A') : NO_KEY};
    }
    // Control sequence: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte.
    // Only the first parameter counts; it ends at the first byte that is not a digit.
    int first = -1;
    bool inFirst = true;
    for (std::size_t i = 2; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9') {
            if (inFirst && first < 1000) {
                first = (first < 0 ? 0 : first * 10) + (c - '0');
            }
        } else if (c >= 0x20 && c <= 0x3F) {
            inFirst = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            if (c == '~') {
                return {i + 1, tildeKey(first)};
            }
            return {i + 1, letterKey(static_cast<char>(c))};
        } else {
            return {i, NO_KEY}; // not a control sequence after all: drop what came before
        }
    }
    return {0, NO_KEY};
}

// The function key's number (1 to 12) for its scan code; 0 for any other key.
int functionKey(int scanCode) {
    if (scanCode == F11 || scanCode == F12) {
        return scanCode == F11 ? 11 : 12;
    }
    return scanCode >= pcScanF(1) && scanCode <= pcScanF(10) ? 1 + scanCode - pcScanF(1) : 0;
}

void addKey(host::TerminalKeys& keys, int scanCode) {
    if (std::optional<host::HostKey> hostKey = host::hostKeyOfFunctionKey(functionKey(scanCode))) {
        keys.hostKeys.push_back(*hostKey);
    } else if (scanCode != NO_KEY) {
        keys.bytes += static_cast<char>(PC_KEY_EXTENDED);
        keys.bytes += static_cast<char>(scanCode);
    }
}

} // namespace

namespace host {

TerminalKeys decodeTerminalKeys(std::string& pending, bool escapeTimedOut) {
    TerminalKeys keys;
    std::string_view text = pending;
    while (!text.empty()) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        if (c == ESC) {
            if (text.size() == 1) {
                if (!escapeTimedOut) {
                    break;
                }
                keys.bytes += static_cast<char>(27); // nothing followed: Esc
                text.remove_prefix(1);
                continue;
            }
            if (text[1] == '[' || text[1] == 'O') {
                Sequence sequence = escapeSequence(text);
                if (sequence.length == 0 && !escapeTimedOut) {
                    break;
                }
                // A sequence cut off for good begins no key: dropped whole.
                addKey(keys, sequence.length > 0 ? sequence.scanCode : NO_KEY);
                text.remove_prefix(sequence.length > 0 ? sequence.length : text.size());
                continue;
            }
            // Esc followed at once by another key is that key with Alt (the terminal's Meta).
            // The console has no Alt keys: Alt+Enter is the host's full screen key, Alt with a
            // sequence is the sequence's key (as its modifiers are ignored), Alt+Esc is Esc, and
            // Alt with any other key types nothing.
            const std::string_view next = text.substr(1);
            if (next[0] == ESC) {
                text.remove_prefix(1);
                continue;
            }
            if (next[0] == '\r') {
                keys.hostKeys.push_back(HostKey::fullScreen);
                text.remove_prefix(2);
                continue;
            }
            std::size_t length = 1;
            if (static_cast<unsigned char>(next[0]) >= 0x80) {
                char32_t ignored = 0;
                length = decodeUtf8(next, ignored);
                if (length == 0 && !escapeTimedOut) {
                    break;
                }
                length = length > 0 ? length : next.size();
            }
            text.remove_prefix(1 + length);
        } else if (c == 0x7F) {
            keys.bytes += '\b'; // the Backspace key of most terminals
            text.remove_prefix(1);
        } else if (c < 0x80) {
            keys.bytes += static_cast<char>(c);
            text.remove_prefix(1);
        } else {
            char32_t codePoint = 0;
            std::size_t length = decodeUtf8(text, codePoint);
            if (length == 0) {
                if (!escapeTimedOut) {
                    break;
                }
                length = text.size(); // a character that never completed
                codePoint = 0xFFFD;
            }
            int byte = cp437FromCodePoint(codePoint);
            if (byte >= 0) {
                keys.bytes += static_cast<char>(byte);
            }
            text.remove_prefix(length);
        }
    }
    pending.erase(0, pending.size() - text.size());
    return keys;
}

} // namespace host
