#include "host/display/terminal/keymap_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace std::string_literals;
using host::HostKey;

int screenshotsIn(const host::TerminalKeys& keys) {
    return static_cast<int>(
        std::count(keys.hostKeys.begin(), keys.hostKeys.end(), HostKey::screenshot));
}

struct SequenceCase {
    std::string input;
    std::string bytes; // the console bytes
    int screenshots;
};

// Complete input, as it arrives in one read.
const SequenceCase sequenceCases[] = {
    {"a", "a", 0},
    {"Q%", "Q%", 0},
    {"\r", "\r", 0},
    {"\t", "\t", 0},
    {"\x7f", "\b", 0}, // Backspace sends DEL
    {"\x08", "\b", 0},
    {"\x01\x1a", "\x01\x1a", 0},
    {"\x1b[A", "\0\x48"s, 0},
    {"\x1b[B", "\0\x50"s, 0},
    {"\x1b[C", "\0\x4d"s, 0},
    {"\x1b[D", "\0\x4b"s, 0},
    {"\x1bOA", "\0\x48"s, 0},    // application cursor keys
    {"\x1b[1;5A", "\0\x48"s, 0}, // Ctrl+Up is Up
    {"\x1b[H", "\0\x47"s, 0},
    {"\x1b[F", "\0\x4f"s, 0},
    {"\x1bOH", "\0\x47"s, 0},
    {"\x1b[1~", "\0\x47"s, 0},
    {"\x1b[7~", "\0\x47"s, 0},
    {"\x1b[4~", "\0\x4f"s, 0},
    {"\x1b[8~", "\0\x4f"s, 0},
    {"\x1b[2~", "\0\x52"s, 0},
    {"\x1b[3~", "\0\x53"s, 0},
    {"\x1b[5~", "\0\x49"s, 0},
    {"\x1b[6~", "\0\x51"s, 0},
    {"\x1bOP", "\0\x3b"s, 0},
    {"\x1bOS", "\0\x3e"s, 0},
    {"\x1b[11~", "\0\x3b"s, 0},
    {"\x1b[15~", "\0\x3f"s, 0},
    {"\x1b[17~", "\0\x40"s, 0},
    {"\x1b[21~", "\0\x44"s, 0},
    {"\x1b[[A", "\0\x3b"s, 0}, // Linux console F1
    {"\x1b[[E", "\0\x3f"s, 0},
    {"\x1b[24~", "", 1}, // F12: a screenshot
    {"\x1b[24;2~", "", 1},
    {"\x1b[25~", "", 0}, // unknown sequences are dropped whole
    {"\x1b[200~x", "x", 0},
    {"\x1b[Z", "", 0},
    {"\x1b[Aq", "\0\x48q"s, 0},
    {"\x1b\x1b[A", "\x1b\0\x48"s, 0}, // Esc, then Up
    {"\x1bx", "\x1bx", 0},            // Esc followed by a key is Esc and that key
    {"\xc3\xa9", "\x82", 0},          // é in code page 437
    {"\xe2\x82\xac", "", 0},          // € is not in it
};

TEST(TerminalKeys, SequencesGiveTheConsoleBytes) {
    for (const SequenceCase& c : sequenceCases) {
        std::string pending = c.input;
        host::TerminalKeys keys = host::decodeTerminalKeys(pending, false);
        EXPECT_EQ(keys.bytes, c.bytes) << testing::PrintToString(c.input);
        EXPECT_EQ(screenshotsIn(keys), c.screenshots) << testing::PrintToString(c.input);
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
        int screenshots = 0;
        for (char byte : c.input) {
            pending += byte;
            host::TerminalKeys keys = host::decodeTerminalKeys(pending, false);
            bytes += keys.bytes;
            screenshots += screenshotsIn(keys);
        }
        // An escape that might still begin a sequence waits for the timeout.
        host::TerminalKeys rest = host::decodeTerminalKeys(pending, true);
        bytes += rest.bytes;
        EXPECT_EQ(bytes, c.bytes) << testing::PrintToString(c.input);
        EXPECT_EQ(screenshots + screenshotsIn(rest), c.screenshots)
            << testing::PrintToString(c.input);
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
        {"\x1b", "", "\x1b", "\x1b"},    // a lone Esc
        {"\x1b[", "", "\x1b[", "\x1b["}, // Esc then [
        {"\x1bO", "", "\x1bO", "\x1bO"},
        {"\x1b[1;5", "", "\x1b[1;5", "\x1b[1;5"},
        {"a\x1b", "a", "\x1b", "\x1b"},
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
