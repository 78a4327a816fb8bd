// The key log: its script's form, and a replay of it giving the program the same bytes at the
// same key-waiting tests as the session it was logged from.
#include "host/display/display.h"
#include "host/key_script/key_log.h"
#include "host/key_script/key_script.h"
#include "host/pacing.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/host/settings_from.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct FormCase {
    std::vector<host::LoggedKey> keys;
    std::uint64_t trailing;
    const char* script;
};

TEST(KeyLog, ScriptNamesKeysJoinsTypeAheadAndSplitsLongPauses) {
    const FormCase cases[] = {
        {{}, 0, ""},
        {{}, 5, "+5\n"},
        {{{0, 0}, {0, 72}, {0, 0}, {0, 68}}, 0, "up f10\n"},
        {{{3, 0}, {0, 71}}, 1, "+3 #0 #71\n+1\n"}, // a scan code without a name
        {{{0, 0}, {2, 72}}, 0, "#0\n+2 H\n"},      // the scan code came later, a key alone
        {{{4, 0}}, 0, "+4 #0\n"},                  // a zero never followed
        {{{0, 200}, {0, 1}, {0, 127}, {0, 255}}, 0, "#200 #1 #127 #255\n"},
        {{{0, 32}, {0, 27}, {0, 13}, {0, 9}, {0, 8}}, 0, "space esc enter tab backspace\n"},
        {{{0, '#'}, {0, '+'}, {0, '-'}, {0, '@'}, {0, 'a'}}, 0, "# + - @ a\n"},
        {{{1, 'a'}, {1, 'b'}, {0, 'c'}}, 2, "+1 a\n+1 b c\n+2\n"},
        {{{2500000000u, 'a'}},
         1000000001u,
         "+1000000000\n+1000000000\n+500000000 a\n+1000000000\n+1\n"},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(host::keyScriptOf(c.keys, c.trailing), c.script);
        std::string bad;
        EXPECT_TRUE(host::parseKeyScript(c.script, bad).has_value()) << c.script << bad;
    }
}

// A session of the toolkit's event loop: per pass one test, a read when it reports a byte, and
// for a zero a second test and read for the scan code; after a 'w' the program waits for any
// key in a read of its own. Live keys arrive from the display's poll at the tests listed. Gives
// every answer and byte the program saw, with the passes paced when each byte was read.
class TypingDisplay : public host::Display {
  public:
    explicit TypingDisplay(std::map<int, std::vector<std::uint8_t>> keys)
        : keys_(std::move(keys)) {}
    void poll() override {
        auto found = keys_.find(tests_++);
        if (found != keys_.end()) {
            for (std::uint8_t byte : found->second) {
                pc::typeKey(byte);
            }
        }
    }

  private:
    std::map<int, std::vector<std::uint8_t>> keys_;
    int tests_ = 0;
};

std::string session(int passes) {
    std::string seen;
    auto read = [&seen] {
        int byte = pcReadKey();
        seen += std::to_string(byte) + "@" + std::to_string(host::pacedPasses()) + " ";
        return byte;
    };
    for (int pass = 0; pass < passes; ++pass) {
        if (!pcKeyWaiting()) {
            seen += ". ";
            continue;
        }
        int byte = read();
        if (byte == 0) {
            const bool scanCode = pcKeyWaiting();
            seen += scanCode ? "+ " : "- ";
            if (scanCode) {
                read();
            }
        } else if (byte == 'w') {
            read();
        }
    }
    return seen;
}

TEST(KeyLog, ReplayGivesTheSameBytesAtTheSameTests) {
    pc::resetMachine();
    // A script first, live keys during its pauses and after it: extended keys, a raw byte,
    // keys typed while others wait, a zero whose scan code comes passes later, a read that
    // waits.
    ASSERT_TRUE(host::loadKeyScript("+2 a b +3 up +4 c"));
    host::setDisplay(std::make_unique<TypingDisplay>(std::map<int, std::vector<std::uint8_t>>{
        {4, {'x'}},
        {5, {0, 80, 200}},
        {6, {'y'}},
        {20, {'w'}},
        {30, {'z', 0, 59}},
        {31, {'q'}},
        {40, {0}},
        {43, {75}},
        {50, {'k', 'l'}},
    }));
    host::startKeyLog("");
    const std::string live = session(70);
    const std::string script = host::keyLogScript();

    pc::resetMachine();
    ASSERT_TRUE(host::loadKeyScript(script)) << script;
    host::startKeyLog("");
    EXPECT_EQ(session(70), live) << script;
    EXPECT_EQ(host::keyLogScript(), script); // the replay logs itself as the same script
    pc::resetMachine();
}

TEST(KeyScriptFile, CommentsAndLineBreaksAreBlanksAndTodaysScriptsKeepTheirMeaning) {
    ScratchDir dir;
    const std::pair<const char*, const char*> files[] = {
        {"-- a logged session\n+2 a b -- typed together\r\n+3\tup\n--\nesc\n-- the end",
         "+2 a b +3 up esc"},
        {"- -- the first is a minus\n#0 #71--x", "- #0 #71--x"}, // only at a token's start
        {"", ""},
        {"\xEF\xBB\xBF+3 l esc", "+3 l esc"}, // an editor's byte-order mark first
    };
    for (const auto& [text, same] : files) {
        std::ofstream(dir.file("keys.txt"), std::ios::binary) << text;
        std::string message, bad;
        std::optional<host::Settings> settings =
            readFrom({{"RIPPLEX_KEYS", "@" + dir.file("keys.txt")}}, message);
        std::optional<pc::KeyScript> expected = host::parseKeyScript(same, bad);
        if (!expected) {
            ASSERT_FALSE(settings.has_value()) << text;
            EXPECT_NE(message.find("bad key \"#71--x\""), std::string::npos) << message;
            continue;
        }
        ASSERT_TRUE(settings.has_value()) << message;
        ASSERT_EQ(settings->keys.size(), expected->size()) << text;
        for (std::size_t i = 0; i < expected->size(); ++i) {
            EXPECT_EQ(settings->keys[i].isWait, (*expected)[i].isWait) << text;
            EXPECT_EQ(settings->keys[i].value, (*expected)[i].value) << text;
        }
    }
    // A lone @, or one followed by a blank, still types @; comments hold inline too.
    const std::pair<const char*, std::vector<std::uint32_t>> inline_[] = {
        {"@", {'@'}}, {"@ esc", {'@', 27}}, {"\t@", {'@'}}, {"a -- b", {'a'}}};
    for (const auto& [value, bytes] : inline_) {
        std::string message;
        std::optional<host::Settings> settings = readFrom({{"RIPPLEX_KEYS", value}}, message);
        ASSERT_TRUE(settings.has_value()) << value << message;
        std::vector<std::uint32_t> got;
        for (const pc::KeyStep& step : settings->keys) {
            got.push_back(step.value);
        }
        EXPECT_EQ(got, bytes) << value;
    }
}

TEST(KeyScriptFile, UnreadableFileIsASettingError) {
    ScratchDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"@" + dir.file("missing"), "cannot read the script: No such file or directory"},
        {"@" + dir.path().string(), "cannot read the script: is a folder"},
        {"@/dev/zero", "cannot read the script: longer than 64 MiB"},
    };
    for (const auto& [value, problem] : cases) {
        std::string message;
        EXPECT_FALSE(readFrom({{"RIPPLEX_KEYS", value}}, message).has_value());
        EXPECT_EQ(message, "ripplex: RIPPLEX_KEYS=\"" + value + "\": " + problem);
    }
}

} // namespace
