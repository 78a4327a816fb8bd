// The emulated PC as the program sees it: BIOS video, VGA DAC ports and frame memory,
// DOS console keyboard and the DOS run-time library. Nothing else reaches the host.
#pragma once

#include <cstddef>
#include <cstdint>

// BIOS video service (interrupt 10h, function 00h).
constexpr int PC_MODE_TEXT = 0x03; // 80x25 text console
constexpr int PC_MODE_13H = 0x13;  // 320x200, 256 colours
void pcSetVideoMode(int mode);
int pcVideoMode();

// Mode 13h frame memory at linear address 0xA0000: 64,000 bytes, 320 a row, top row first.
constexpr int PC_SCREEN_WIDTH = 320;
constexpr int PC_SCREEN_HEIGHT = 200;
constexpr std::size_t PC_FRAME_BYTES = PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT; // 64,000
std::uint8_t* pcFrameMemory();

// Port I/O. The DAC write protocol: index to 3C8h, then red, green, blue to 3C9h;
// the index advances after each blue.
constexpr std::uint16_t PC_PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr std::uint16_t PC_PORT_DAC_DATA = 0x3C9;
void pcOutPort(std::uint16_t port, std::uint8_t value);

// DOS console (interrupt 21h, functions 0Bh and 08h).
int pcKeyWaiting(); // non-zero when a byte is waiting; never waits
int pcReadKey();    // one byte without echo; waits for one if none is waiting

// An extended key reads as two bytes: 0, then its scan code.
constexpr std::uint8_t PC_KEY_EXTENDED = 0;
constexpr std::uint8_t PC_SCAN_F1 = 59; // F1 to F10 are 59 to 68
constexpr std::uint8_t PC_SCAN_HOME = 71, PC_SCAN_UP = 72, PC_SCAN_PAGE_UP = 73;
constexpr std::uint8_t PC_SCAN_LEFT = 75, PC_SCAN_RIGHT = 77;
constexpr std::uint8_t PC_SCAN_END = 79, PC_SCAN_DOWN = 80, PC_SCAN_PAGE_DOWN = 81;
constexpr std::uint8_t PC_SCAN_INSERT = 82, PC_SCAN_DELETE = 83;
// The scan code of function key Fn, n from 1 to 10.
constexpr std::uint8_t pcScanF(int n) {
    return static_cast<std::uint8_t>(PC_SCAN_F1 + n - 1);
}

// Run-time library.
int pcPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int pcAtExit(void (*handler)()); // 0 when registered, non-zero when all 32 places are taken
[[noreturn]] void pcExit(int status);
int pcRand(); // 0 to 32767, the run-time's own sequence, never seeded
// The run-time's break check: a pending Ctrl+C or termination request ends the program here,
// as it would at a console call. For long computations that make none.
void pcCheckBreak();
// A request counts in 64 bits on every machine: one beyond a 32-bit address space is refused by
// the machine's memory size as on any other.
void* pcMalloc(std::uint64_t bytes);
void* pcCalloc(std::size_t count, std::size_t size);
void pcFree(void* block);
std::int32_t pcParseInt(const char* text); // decimal, saturating at the 32-bit limits
double pcParseFloat(const char* text);

// The program's entry, called by the run-time start-up with the command line.
int programMain(int argc, char** argv);
