// The program's pause as the host sees it, for the displays to say so: the program's event loop
// flips its pause at each space bar it reads as a key (wave/keys.cpp), never at the scan code
// that follows an extended key's zero byte.
#pragma once

#include <cstdint>

namespace host {

// From the PC's events: each key-waiting test (newPass false for the scan code's test) and each
// byte the program reads.
void watchKeyTest(bool newPass);
void watchKeyRead(std::uint8_t byte);

bool programPaused();
void resetProgramPause();

} // namespace host
