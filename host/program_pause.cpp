#include "host/program_pause.h"

namespace {

constexpr std::uint8_t PAUSE_KEY = ' '; // the program's pause and resume

bool paused = false;
bool scanCodeNext = false; // the byte read next is an extended key's scan code

} // namespace

namespace host {

void watchKeyTest(bool newPass) {
    scanCodeNext = !newPass;
}

void watchKeyRead(std::uint8_t byte) {
    if (!scanCodeNext && byte == PAUSE_KEY) {
        paused = !paused;
    }
    scanCodeNext = false;
}

bool programPaused() {
    return paused;
}

void resetProgramPause() {
    paused = false;
    scanCodeNext = false;
}

} // namespace host
