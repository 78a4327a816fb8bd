// The event loop: key translation, one key a pass, Esc, handler slots read at each use.
#include "tests/toolkit/toolkit_fixture.h"

#include <deque>
#include <string>
#include <vector>

namespace {

// What the handlers saw, in call order: "key C M", "idle", "display", "reshape W H".
std::vector<std::string> events;
// Bytes the idle handler types, one a call, so that a byte arrives only in a later pass.
std::deque<std::uint8_t> typedByIdle;
int passes = 0;

void record(std::string event) {
    events.push_back(std::move(event));
}

std::int32_t recordKey(std::int32_t key, std::int32_t modifiers) {
    record("key " + std::to_string(key) + " " + std::to_string(modifiers));
    return 1;
}

void recordIdle() {
    record("idle");
    if (!typedByIdle.empty()) {
        pc::typeKey(typedByIdle.front());
        typedByIdle.pop_front();
    }
    // A loop that misses its Esc must not hang the test run.
    if (++passes > 1000) {
        ADD_FAILURE() << "the loop did not end";
        wkClearHandlers();
        pc::typeKey(27);
    }
}

void recordDisplay() {
    record("display");
}

void recordReshape(std::int32_t width, std::int32_t height) {
    record("reshape " + std::to_string(width) + " " + std::to_string(height));
}

class EventLoopTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        events.clear();
        typedByIdle.clear();
        passes = 0;
    }
    static void type(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) {
            pc::typeKey(byte);
        }
    }
    // The codes that the key handler received, in order.
    static std::vector<std::int32_t> keysDelivered() {
        std::vector<std::int32_t> keys;
        for (const std::string& event : events) {
            if (event.rfind("key ", 0) == 0) {
                keys.push_back(std::stoi(event.substr(4)));
            }
        }
        return keys;
    }
};

struct KeyCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t code;
};

TEST_F(EventLoopTest, TranslatesEveryKindOfKey) {
    const KeyCase cases[] = {
        {"digit 0", {'0'}, '0'},
        {"digit 9", {'9'}, '9'},
        {"capital A", {'A'}, 'A'},
        {"capital Z", {'Z'}, 'Z'},
        {"capital Q", {'Q'}, 81},
        {"small a", {'a'}, 'a'},
        {"small q", {'q'}, 113},
        {"small z", {'z'}, 'z'},
        {"space", {' '}, WK_KEY_SPACE},
        {"percent (37)", {'%'}, 0},
        {"ampersand (38)", {'&'}, 0},
        {"apostrophe (39)", {'\''}, 0},
        {"opening parenthesis (40)", {'('}, 0},
        {"slash, below the digits", {'/'}, 0},
        {"colon, above the digits", {':'}, 0},
        {"at sign, below the capitals", {'@'}, 0},
        {"opening bracket, above the capitals", {'['}, 0},
        {"backquote, below the small letters", {'`'}, 0},
        {"opening brace (123)", {'{'}, 0},
        {"byte 255", {255}, 0},
        {"Enter", {13}, 0},
        {"Tab", {9}, 0},
        {"Backspace", {8}, 0},
        {"Up", {0, 72}, WK_KEY_UP},
        {"Left", {0, 75}, WK_KEY_LEFT},
        {"Right", {0, 77}, WK_KEY_RIGHT},
        {"Down", {0, 80}, WK_KEY_DOWN},
        {"F1", {0, 59}, 0},
        {"extended key with scan code 27", {0, 27}, 0},
        {"extended key with scan code of 'a'", {0, 'a'}, 0},
    };
    for (const KeyCase& c : cases) {
        events.clear();
        wkRegisterKeyDownHandler(recordKey);
        for (std::uint8_t byte : c.bytes) {
            pc::typeKey(byte);
        }
        pc::typeKey(27);
        wkRunEventLoop();
        EXPECT_EQ(keysDelivered(), (std::vector<std::int32_t>{c.code, WK_KEY_ESCAPE})) << c.name;
        EXPECT_EQ(pcKeyWaiting(), 0) << c.name;
    }
}

TEST_F(EventLoopTest, EscWithAKeyHandlerEndsTheLoopAfterOneLastPass) {
    wkRegisterKeyDownHandler(recordKey);
    wkRegisterIdleHandler(recordIdle);
    wkRegisterDisplayHandler(recordDisplay);
    type({27, 'x'});
    wkRunEventLoop();
    EXPECT_EQ(events, (std::vector<std::string>{"key 27 0", "idle", "display"}));
    EXPECT_EQ(pcKeyWaiting(), 1); // the byte after Esc is left unread
}

TEST_F(EventLoopTest, KeysTypedAheadArriveOnePerPassInOrder) {
    wkRegisterKeyDownHandler(recordKey);
    wkRegisterIdleHandler(recordIdle);
    wkRegisterDisplayHandler(recordDisplay);
    type({'a', 0, 80, 'B', 27});
    wkRunEventLoop();
    EXPECT_EQ(events, (std::vector<std::string>{"key 97 0", "idle", "display", "key 38 0", "idle",
                                                "display", "key 66 0", "idle", "display",
                                                "key 27 0", "idle", "display"}));
}

TEST_F(EventLoopTest, ALoneZeroIsDeliveredAsZeroAndItsLateScanCodeAsAKeyOfItsOwn) {
    wkRegisterKeyDownHandler(recordKey);
    wkRegisterIdleHandler(recordIdle);
    type({0});
    typedByIdle = {72, 27}; // 72, Up's scan code, arrives only after the zero's pass
    wkRunEventLoop();
    EXPECT_EQ(keysDelivered(), (std::vector<std::int32_t>{0, 'H', WK_KEY_ESCAPE}));
    EXPECT_EQ(passes, 3);
}

TEST_F(EventLoopTest, WithoutAKeyHandlerBytesAreDroppedAndEscStillEndsTheLoop) {
    wkRegisterIdleHandler(recordIdle);
    // No special treatment of the zero byte: the 27 after it is a key byte of its own.
    type({'q', 0, 27, 'z'});
    wkRunEventLoop();
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(pcKeyWaiting(), 1);
}

TEST_F(EventLoopTest, WithNoHandlersAtAllTheLoopReadsUntilEsc) {
    type({'a', 'b', 27, 'c'});
    wkRunEventLoop();
    EXPECT_EQ(pcReadKey(), 'c');
    EXPECT_EQ(pcKeyWaiting(), 0);
}

TEST_F(EventLoopTest, ExtendedScanCode27DoesNotEndTheLoop) {
    wkRegisterKeyDownHandler(recordKey);
    wkRegisterIdleHandler(recordIdle);
    type({0, 27, 's', 27});
    wkRunEventLoop();
    EXPECT_EQ(keysDelivered(), (std::vector<std::int32_t>{0, 's', WK_KEY_ESCAPE}));
    EXPECT_EQ(passes, 3);
}

// The key handler moves the idle routine into the display slot, as the space bar does.
std::int32_t swapToDisplay(std::int32_t key, std::int32_t modifiers) {
    recordKey(key, modifiers);
    if (key == WK_KEY_SPACE) {
        wkRegisterIdleHandler(nullptr);
        wkRegisterDisplayHandler(recordIdle);
    }
    return 1;
}

TEST_F(EventLoopTest, HandlerSlotsAreReadAgainWithinTheSamePass) {
    wkRegisterKeyDownHandler(swapToDisplay);
    wkRegisterIdleHandler(recordIdle);
    type({'a', ' ', 27});
    wkRunEventLoop();
    // After the space the routine runs once per pass, from the display slot, in that same pass.
    EXPECT_EQ(events, (std::vector<std::string>{"key 97 0", "idle", "key 32 0", "idle", "key 27 0",
                                                "idle"}));
    EXPECT_EQ(wkState.idleHandler, nullptr);
    EXPECT_EQ(wkState.displayHandler, recordIdle);
}

std::int32_t dropKeyHandlerOnA(std::int32_t key, std::int32_t modifiers) {
    recordKey(key, modifiers);
    if (key == 'a') {
        wkRegisterKeyDownHandler(nullptr);
        wkRegisterIdleHandler(nullptr);
    }
    return 0;
}

TEST_F(EventLoopTest, ASlotEmptiedByAHandlerIsNotCalledAgain) {
    wkRegisterKeyDownHandler(dropKeyHandlerOnA);
    wkRegisterIdleHandler(recordIdle);
    wkRegisterDisplayHandler(recordDisplay);
    type({'a', 'b', 27});
    wkRunEventLoop();
    EXPECT_EQ(events, (std::vector<std::string>{"key 97 0", "display", "display", "display"}));
}

// Types Esc from the reshape call: it is read in the first pass only if the reshape call
// comes before the first key-waiting test.
void reshapeThenEsc(std::int32_t width, std::int32_t height) {
    recordReshape(width, height);
    pc::typeKey(27);
}

TEST_F(EventLoopTest, ReshapeComesOnceBeforeTheFirstPassWithTheRecordedSize) {
    struct SizeCase {
        bool setRect;
        std::int32_t width, height;
        const char* expected;
    };
    const SizeCase cases[] = {
        {false, 0, 0, "reshape 320 200"},
        {true, 100, 50, "reshape 100 50"},
        {true, 640, 480, "reshape 320 200"},
    };
    for (const SizeCase& c : cases) {
        ToolkitTest::SetUp();
        events.clear();
        passes = 0;
        if (c.setRect) {
            wkSetWindowRect(10, 20, c.width, c.height);
        }
        wkRegisterReshapeHandler(reshapeThenEsc);
        wkRegisterIdleHandler(recordIdle);
        wkRunEventLoop();
        EXPECT_EQ(events, (std::vector<std::string>{c.expected, "idle"}));
    }
}

TEST_F(EventLoopTest, WithoutAReshapeHandlerPollingStartsAtOnce) {
    wkRegisterExposeHandler(recordReshape); // recorded, never called
    wkRegisterIdleHandler(recordIdle);
    typedByIdle = {27};
    wkRunEventLoop();
    EXPECT_EQ(events, (std::vector<std::string>{"idle", "idle"}));
}

} // namespace
