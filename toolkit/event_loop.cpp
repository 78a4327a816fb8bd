// The keyboard-polling event loop and the translation of console bytes into key codes.
#include "pc/pc.h"
#include "toolkit/wk_state.h"

#include <cstdint>

namespace {

constexpr int ESCAPE_BYTE = 27;

// A single console byte as a key code: Esc, space, digits and letters as themselves, every
// other byte 0.
std::int32_t translateKeyByte(int keyByte) {
    if (keyByte == ESCAPE_BYTE || keyByte == ' ') {
        return keyByte;
    }
    if ((keyByte >= '0' && keyByte <= '9') || (keyByte >= 'A' && keyByte <= 'Z') ||
        (keyByte >= 'a' && keyByte <= 'z')) {
        return keyByte;
    }
    return 0;
}

// The scan code that follows a zero byte: the four arrows, every other extended key 0.
std::int32_t translateScanCode(int scanCode) {
    switch (scanCode) {
    case PC_SCAN_UP:
        return WK_KEY_UP;
    case PC_SCAN_LEFT:
        return WK_KEY_LEFT;
    case PC_SCAN_RIGHT:
        return WK_KEY_RIGHT;
    case PC_SCAN_DOWN:
        return WK_KEY_DOWN;
    default:
        return 0;
    }
}

int readByte() {
    return pcReadKey() & 0xFF;
}

} // namespace

// Runs until the pass in which Esc is read, then returns. The handler slots are read at each
// use, so a handler changed by the key-down handler already counts later in the same pass.
void wkRunEventLoop() {
    if (wkState.reshapeHandler != nullptr) {
        wkState.reshapeHandler(wkState.windowWidth, wkState.windowHeight);
    }
    bool escapeRead = false;
    for (;;) {
        if (escapeRead) {
            return;
        }
        bool haveByte = false;
        int keyByte = 0;
        if (pcKeyWaiting()) {
            keyByte = readByte();
            haveByte = true;
            escapeRead = keyByte == ESCAPE_BYTE;
        }
        if (haveByte && wkState.keyDownHandler != nullptr) {
            std::int32_t code = 0;
            if (keyByte == PC_KEY_EXTENDED) {
                // The scan code is taken only if it is already waiting; otherwise it arrives
                // later as a key byte of its own. It never counts as Esc.
                if (pcKeyWaiting()) {
                    code = translateScanCode(readByte());
                }
            } else {
                code = translateKeyByte(keyByte);
            }
            wkState.keyDownHandler(code, 0);
        }
        if (wkState.idleHandler != nullptr) {
            wkState.idleHandler();
        }
        if (wkState.displayHandler != nullptr) {
            wkState.displayHandler();
        }
    }
}
