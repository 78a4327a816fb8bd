// RIPPLEX_UNDER_EMULATOR is defined when the tests are built for another machine and run under
// its user-mode emulator (qemu-user, CMAKE_CROSSCOMPILING_EMULATOR; .ci/arm64): RIPPLEX_BINARY is
// then a launcher that starts the program through the emulator, and what the emulator does not
// do (resource limits, the highest real-time signals, a quiet stderr) cannot be tested.
#pragma once

#if defined(RIPPLEX_EMULATOR)
#define RIPPLEX_UNDER_EMULATOR 1
#endif
