#include "host/display/display.h"
#include "host/key_script/key_script.h"
#include "host/pacing.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/fresh_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keyboard = FreshMachine;

constexpr int NONE = -1; // a pass in which the key-waiting test reported nothing

// What passes of a polling loop see: per pass one key-waiting test and, when it reports a
// byte, one read.
std::vector<int> poll(int passes) {
    std::vector<int> seen;
    for (int i = 0; i < passes; ++i) {
        seen.push_back(pcKeyWaiting() ? pcReadKey() : NONE);
    }
    return seen;
}

struct ScriptCase {
    const char* script;
    std::vector<int> passes;
};

TEST_F(Keyboard, ScriptTokensTypeTheirBytesAndPausesLetPassesGoBy) {
    const ScriptCase cases[] = {
        {"a A % # + ~ !", {'a', 'A', '%', '#', '+', '~', '!', NONE}},
        {"esc space enter tab backspace", {27, 32, 13, 9, 8, NONE}},
        {"up down left right", {0, 72, 0, 80, 0, 75, 0, 77, NONE}},
        {"f1 f2 f9 f10", {0, 59, 0, 60, 0, 67, 0, 68, NONE}},
        {"#0 #27 #255 #007", {0, 27, 255, 7, NONE}},
        {"a +2 b", {'a', NONE, NONE, 'b', NONE}},
        {"+3 esc", {NONE, NONE, NONE, 27, NONE}},
        {"a b +1 c", {'a', 'b', NONE, 'c', NONE}},
        {"a +0 b +0 +1 c", {'a', 'b', NONE, 'c', NONE}},
        {" \ta\n\n b\t", {'a', 'b', NONE}},
        {"", {NONE, NONE}},
        {"+2", {NONE, NONE, NONE, NONE}},
    };
    for (const ScriptCase& c : cases) {
        pc::resetMachine();
        ASSERT_TRUE(host::loadKeyScript(c.script)) << c.script;
        EXPECT_EQ(poll(static_cast<int>(c.passes.size())), c.passes) << "script: " << c.script;
    }
}

TEST_F(Keyboard, KeysWithoutPausesArriveTypeAhead) {
    ASSERT_TRUE(host::loadKeyScript("x y z +5 w"));
    ASSERT_TRUE(pcKeyWaiting());
    // Three reads in a row without another test: all three are in the queue already.
    EXPECT_EQ(pcReadKey(), 'x');
    EXPECT_EQ(pcReadKey(), 'y');
    EXPECT_EQ(pcReadKey(), 'z');
    EXPECT_FALSE(pcKeyWaiting());
}

TEST_F(Keyboard, ReadWaitsThroughAPauseForTheNextKey) {
    ASSERT_TRUE(host::loadKeyScript("+20 k"));
    EXPECT_EQ(pcReadKey(), 'k');
    EXPECT_FALSE(pcKeyWaiting());
}

TEST_F(Keyboard, TypedKeysQueueInOrderBesideTheScript) {
    pc::typeKey(0);
    pc::typeKey(72);
    pc::typeKey('q');
    EXPECT_EQ(poll(4), (std::vector<int>{0, 72, 'q', NONE}));
}

// The keyboard buffer holds 15 keys: typed keys beyond are lost, an extended key counting as
// one and losing its scan code with it. A key script's type-ahead is not cut short.
TEST_F(Keyboard, TypedKeysBeyondFifteenWaitingAreLost) {
    std::vector<int> kept;
    for (int i = 0; i < 7; ++i) {
        pc::typeKey(0);
        pc::typeKey(72);
        kept.insert(kept.end(), {0, 72});
    }
    for (int key = 'a'; key < 'a' + 8; ++key) {
        pc::typeKey(static_cast<std::uint8_t>(key));
        kept.push_back(key);
    }
    pc::typeKey(0); // the sixteenth key, and its scan code
    pc::typeKey(80);
    pc::typeKey('z');
    kept.push_back(NONE);
    EXPECT_EQ(poll(static_cast<int>(kept.size())), kept);
    pc::typeKey('q'); // room again
    EXPECT_EQ(poll(2), (std::vector<int>{'q', NONE}));

    ASSERT_TRUE(host::loadKeyScript("a b c d e f g h i j k l m n o p q r s t"));
    std::vector<int> script;
    for (int key = 'a'; key <= 't'; ++key) {
        script.push_back(key);
    }
    script.push_back(NONE);
    EXPECT_EQ(poll(21), script);
}

// One pass of the toolkit's event loop with a key-down handler: a test, a read when it reports
// a byte, and for a zero byte a second test and read for the scan code. Gives the byte, the scan
// code as 256 + code, or NONE.
int eventLoopPass() {
    if (!pcKeyWaiting()) {
        return NONE;
    }
    int byte = pcReadKey();
    if (byte == 0 && pcKeyWaiting()) {
        return 256 + pcReadKey();
    }
    return byte;
}

TEST_F(Keyboard, EachEventLoopPassCostsOnePacingSlot) {
    const ScriptCase cases[] = {
        {"a b c esc", {'a', 'b', 'c', 27}},
        {"up down left right", {256 + 72, 256 + 80, 256 + 75, 256 + 77}},
        {"+2 a up", {NONE, NONE, 'a', 256 + 72}},
        {"#0 +1 a", {0, 'a', NONE}}, // the scan-code test, finding nothing, is the pause
    };
    for (const ScriptCase& c : cases) {
        pc::resetMachine();
        ASSERT_TRUE(host::loadKeyScript(c.script)) << c.script;
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            seen.push_back(eventLoopPass());
        }
        EXPECT_EQ(seen, c.passes) << c.script;
        EXPECT_EQ(host::pacedPasses(), c.passes.size()) << c.script;
    }
}

TEST_F(Keyboard, ReadTakesAWaitingByteWithoutATestAndPacesOnlyWhileWaiting) {
    pc::typeKey('x');
    EXPECT_EQ(pcReadKey(), 'x');
    EXPECT_EQ(host::pacedPasses(), 0u);
    ASSERT_TRUE(host::loadKeyScript("+3 k"));
    EXPECT_EQ(pcReadKey(), 'k');
    EXPECT_EQ(host::pacedPasses(), 4u); // three empty tests, then the one that found the key
}

struct CountingDisplay : host::Display {
    int* polls;
    explicit CountingDisplay(int* p) : polls(p) {}
    void poll() override { ++*polls; }
};

TEST_F(Keyboard, EveryKeyTestPollsTheDisplay) {
    int polls = 0;
    host::setDisplay(std::make_unique<CountingDisplay>(&polls));
    pcKeyWaiting();
    pcKeyWaiting();
    EXPECT_EQ(polls, 2);
    ASSERT_TRUE(host::loadKeyScript("+3 a"));
    EXPECT_EQ(pcReadKey(), 'a');
    EXPECT_EQ(polls, 6); // three empty tests while waiting, then the one that found the key
}

} // namespace
