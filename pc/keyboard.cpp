// The DOS console keyboard: a queue of bytes fed by the display, by tests and by a key script.
#include "pc/pc.h"
#include "pc/private/pc_parts.h"
#include "process/background_work.h"

#include <chrono>
#include <deque>
#include <thread>

namespace {

struct Keyboard {
    std::deque<std::uint8_t> queue;
    pc::KeyScript script;
    std::size_t next = 0;        // the script's next step
    std::uint32_t waitsLeft = 0; // key-waiting tests that still report nothing
    // The last read gave a zero byte: the next test is the extended key's test for its scan
    // code, within the same event-loop pass, and is published as no new pass.
    bool scanCodeTest = false;
    // The last typed byte was an extended key's zero: the next one is its scan code, kept or
    // lost with it.
    bool typedZero = false;
    bool lastTypedKept = false;
};

Keyboard keyboard;

// The keys waiting, an extended key (a zero byte and its scan code) counting as one.
std::size_t keysWaiting() {
    std::size_t keys = 0;
    for (std::size_t i = 0; i < keyboard.queue.size(); ++i, ++keys) {
        if (keyboard.queue[i] == 0) {
            ++i;
        }
    }
    return keys;
}

// Moves the script's next keys into the queue once the queue is empty: everything up to the
// next pause arrives at once, as type-ahead; a pause holds back what follows it.
void feedFromScript() {
    if (!keyboard.queue.empty() || keyboard.waitsLeft > 0) {
        return;
    }
    while (keyboard.next < keyboard.script.size()) {
        const pc::KeyStep& step = keyboard.script[keyboard.next];
        if (step.isWait) {
            if (!keyboard.queue.empty()) {
                return; // the pause starts once these keys have been read
            }
            keyboard.waitsLeft = step.value;
            ++keyboard.next;
            if (keyboard.waitsLeft > 0) {
                return;
            }
            continue;
        }
        keyboard.queue.push_back(static_cast<std::uint8_t>(step.value));
        ++keyboard.next;
    }
}

} // namespace

int pcKeyWaiting() {
    process::settleBackgroundWork();
    pc::honourSignals();
    const bool newPass = !keyboard.scanCodeTest;
    keyboard.scanCodeTest = false;
    pc::machineEvents().keyTest(newPass);
    feedFromScript();
    const bool waiting = !keyboard.queue.empty();
    if (!waiting && keyboard.waitsLeft > 0) {
        --keyboard.waitsLeft; // one pass of a script pause goes by
    }
    pc::machineEvents().keyAnswered(waiting);
    return waiting ? 1 : 0;
}

int pcReadKey() {
    process::settleBackgroundWork();
    // A byte already waiting is taken at once; only an empty queue makes the read wait, testing
    // (and so polling and pacing) until a byte arrives.
    if (keyboard.queue.empty()) {
        while (!pcKeyWaiting()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::uint8_t byte = keyboard.queue.front();
    keyboard.queue.pop_front();
    keyboard.scanCodeTest = byte == PC_KEY_EXTENDED;
    pc::machineEvents().keyRead(byte);
    return byte;
}

namespace pc {

void typeKey(std::uint8_t byte) {
    if (keyboard.typedZero) {
        keyboard.typedZero = false;
    } else {
        keyboard.typedZero = byte == 0;
        keyboard.lastTypedKept = keysWaiting() < TYPE_AHEAD_KEYS;
    }
    if (keyboard.lastTypedKept) {
        keyboard.queue.push_back(byte);
    }
}

void setKeyScript(KeyScript script) {
    keyboard.script = std::move(script);
    keyboard.next = 0;
    keyboard.waitsLeft = 0;
}

void resetKeyboard() {
    keyboard = Keyboard{};
}

} // namespace pc
