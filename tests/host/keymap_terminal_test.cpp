#include "host/display/keymap_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace std::string_literals;
using host::HostKey;

struct SequenceCase {
    std::string input;
    std::string bytes; // the console bytes
    std::vector<HostKey> hostKeys;
};

// Complete input, as it arrives in one read.
const SequenceCase sequenceCases[] = {
    {"a", "a", {}},
    {"Q%", "Q%", {}},
    {"\r", "\r", {}},
    {"\t", "\t", {}},
    {"\x7f", "\b", {}}, // Backspace sends DEL
    {"\x08", "\b", {}},
    {"\x01\x1a", "\x01\x1a", {}},
    {"\x1b[A", "\0\x48"s, {}},
    {"\x1b[B", "\0\x50"s, {}},
    {"\x1b[C", "\0\x4d"s, {}},
    {"\x1b[D", "\0\x4b"s, {}},
    {"\x1bOA", "\0\x48"s, {}},    // application cursor keys
    {"\x1b[1;5A", "\0\x48"s, {}}, // Ctrl+Up is Up
    {"\x1b[H", "\0\x47"s, {}},
    {"\x1b[F", "\0\x4f"s, {}},
    {"\x1bOH", "\0\x47"s, {}},
    {"\x1b[1~", "\0\x47"s, {}},
    {"\x1b[7~", "\0\x47"s, {}},
    {"\x1b[4~", "\0\x4f"s, {}},
    {"\x1b[8~", "\0\x4f"s, {}},
    {"\x1b[2~", "\0\x52"s, {}},
    {"\x1b[3~", "\0\x53"s, {}},
    {"\x1b[5~", "\0\x49"s, {}},
    {"\x1b[6~", "\0\x51"s, {}},
    {"\x1bOP", "\0\x3b"s, {}},
    {"\x1bOS", "\0\x3e"s, {}},
    {"\x1b[11~", "\0\x3b"s, {}},
    {"\x1b[14~", "\0\x3e"s, {}},
    {"\x1b[21~", "\0\x44"s, {}}, // F10
    // The host's second keys: F5 a screenshot, F6 and F9 the recording, F7 full screen, F8 the
    // palette view.
    {"\x1b[15~", "", {HostKey::screenshot}},
    {"\x1b[17~", "", {HostKey::recording}},
    {"\x1b[18~", "", {HostKey::fullScreen}},
    {"\x1b[19~", "", {HostKey::paletteView}},
    {"\x1b[20~", "", {HostKey::recording}},
    {"\x1b[21~", "\0\x44"s, {}},
    {"\x1b[[A", "\0\x3b"s, {}},              // Linux console F1
    {"\x1b[[E", "", {HostKey::screenshot}},  // Linux console F5
    {"\x1b[24~", "", {HostKey::screenshot}}, // F12: a screenshot
    {"\x1b[24;2~", "", {HostKey::screenshot}},
    {"\x1b[25~", "", {}}, // unknown sequences are dropped whole
    {"\x1b[200~x", "x", {}},
    {"\x1b[Z", "", {}},
    {"\x1b[Aq", "\0\x48q"s, {}},
    // Esc followed at once by a key is that key with Alt: Alt+Enter full screen, Alt with a
    // sequence (rxvt's Alt+Up, Alt+F9) its key, Alt with any other key nothing.
    {"\x1b\r", "", {HostKey::fullScreen}},
    {"a\x1b\rb", "ab", {HostKey::fullScreen}},
    {"\x1b\x1b[A", "\0\x48"s, {}},
    {"\x1b\x1b[20~", "", {HostKey::recording}},
    {"\x1bx", "", {}},
    {"\x1bxy", "y", {}},
    {"\x1bO\x1b[A", "\0\x48"s, {}}, // Alt+O, then Up
    {"\x1b[\x1b[A", "\0\x48"s, {}}, // Alt+[, then Up
    {"\x1b\x7f", "", {}},
    {"\x1b\x01", "", {}},
    {"\x1b\xc3\xa9"
     "e",
     "e",
     {}},                     // Alt+é, then e
    {"\xc3\xa9", "\x82", {}}, // é in code page 437
    {"\xe2\x82\xac", "", {}}, // € is not in it
};

TEST(TerminalKeys, SequencesGiveTheConsoleBytes) {
    for (const SequenceCase& c : sequenceCases) {
        std::string pending = c.input;
        host::TerminalKeys keys = host::decodeTerminalKeys(pending, false);
        EXPECT_EQ(keys.bytes, c.bytes) << testing::PrintToString(c.input);
        EXPECT_EQ(keys.hostKeys, c.hostKeys) << testing::PrintToString(c.input);
        EXPECT_EQ(pending, "") << testing::PrintToString(c.input);
    }
}

TEST(TerminalKeys, F11TogglesThePaletteViewAndTypesNothing) {
    std::string pending = "a\x1b[23~\x1b[23;5~b";
    host::TerminalKeys keys = host::decodeTerminalKeys(pending, false);
    EXPECT_EQ(keys.bytes, "ab");
    EXPECT_EQ(keys.hostKeys, (std::vector<HostKey>{HostKey::paletteView, HostKey::paletteView}));
}

TEST(TerminalKeys, SequencesSplitAcrossReadsGiveTheSameBytes) {
    for (const SequenceCase& c : sequenceCases) {
        std::string pending, bytes;
        std::vector<HostKey> hostKeys;
        for (char byte : c.input) {
            pending += byte;
            host::TerminalKeys keys = host::decodeTerminalKeys(pending, false);
            bytes += keys.bytes;
            hostKeys.insert(hostKeys.end(), keys.hostKeys.begin(), keys.hostKeys.end());
        }
        // An escape that might still begin a sequence waits for the timeout.
        host::TerminalKeys rest = host::decodeTerminalKeys(pending, true);
        bytes += rest.bytes;
        EXPECT_EQ(bytes, c.bytes) << testing::PrintToString(c.input);
        hostKeys.insert(hostKeys.end(), rest.hostKeys.begin(), rest.hostKeys.end());
        EXPECT_EQ(hostKeys, c.hostKeys) << testing::PrintToString(c.input);
    }
}

struct WaitCase {
    std::string input;
    std::string before; // bytes given before the timeout
    std::string left;   // what stays pending
    std::string after;  // bytes given once the timeout has passed
};

TEST(TerminalKeys, AnUnfinishedSequenceWaitsForTheTimeout) {
    const WaitCase cases[] = {
        {"\x1b", "", "\x1b", "\x1b"}, // a lone Esc
        {"a\x1b", "a", "\x1b", "\x1b"},
        {"\x1b\x1b", "", "\x1b", "\x1b"}, // Alt+Esc is Esc
        {"\x1b[", "", "\x1b[", ""},       // Alt+[, or a sequence cut off: nothing
        {"\x1bO", "", "\x1bO", ""},
        {"\x1b[1;5", "", "\x1b[1;5", ""},
        {"\x1b\xc3", "", "\x1b\xc3", ""},
        {"\xc3", "", "\xc3", ""}, // half a character, never finished: dropped
    };
    for (const WaitCase& c : cases) {
        std::string pending = c.input;
        EXPECT_EQ(host::decodeTerminalKeys(pending, false).bytes, c.before)
            << testing::PrintToString(c.input);
        EXPECT_EQ(pending, c.left) << testing::PrintToString(c.input);
        EXPECT_EQ(host::decodeTerminalKeys(pending, true).bytes, c.after)
            << testing::PrintToString(c.input);
        EXPECT_EQ(pending, "") << testing::PrintToString(c.input);
    }
}

} // namespace
