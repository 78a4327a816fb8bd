// The host side of the emulated PC: what its displays, its start-up and the tests see.
// The program itself uses pc.h only.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace pc {

// The 256 DAC entries as the card holds them: red, green, blue, 6 bits each.
using DacTable = std::array<std::uint8_t, 768>;
const DacTable& dacTable();

// The DAC entries programmed (their blue written) through the ports since the last mode set.
struct DacActivity {
    std::uint64_t entryWrites = 0; // every entry programmed, again or not
    std::bitset<256> programmed;   // the entries programmed at least once
};
const DacActivity& dacActivity();

// The PC's events, published to the one listener the host registers (its display, pacer,
// recorder and capture stand behind it); the PC knows nothing of what listens. All are called
// from the program's thread.
class MachineEvents {
  public:
    virtual ~MachineEvents() = default;
    // Each key-waiting test, also each one a key read makes while it waits for a byte. newPass
    // is false for the test for an extended key's scan code that follows its zero byte within
    // the same event-loop pass.
    virtual void keyTest(bool /*newPass*/) {}
    // The answer of that test, once the script has had its turn: whether a byte is waiting.
    virtual void keyAnswered(bool /*waiting*/) {}
    // Each byte the program reads, after the answers of the tests before it.
    virtual void keyRead(std::uint8_t /*byte*/) {}
    // Each break check the program makes (pcCheckBreak): it is at work, not waiting for keys.
    virtual void breakCheck() {}
    // Every BIOS mode set the PC carries out, also one to the mode it is already in.
    virtual void videoModeChanged(int /*mode*/) {}
    // The first pcExit, before the program's exit handlers run: the screen as the program left it.
    virtual void exitStarting() {}
    // After the exit handlers and the flush of standard output, just before the process ends.
    virtual void exitEnding() {}
    // resetMachine, before the PC's own parts go back to their power-on state.
    virtual void machineReset() {}
};
// Registers the listener (not owned); null for none.
void setMachineEvents(MachineEvents* events);

// The PC's keyboard buffer: a key typed while this many wait is lost.
constexpr std::size_t TYPE_AHEAD_KEYS = 15;

// Keys typed on the emulated keyboard by a display (or a test), in arrival order. As in the
// PC's keyboard buffer, a key typed while TYPE_AHEAD_KEYS are waiting (an extended key, 0 and
// its scan code, is one) is lost.
void typeKey(std::uint8_t byte);

// Power-on state: text mode, cleared frame memory, default DAC, empty keyboard and exit
// handlers, the generator's first value next, no key script, output to standard output, a full
// heap. For tests that share one process. The listener hears machineReset first.
void resetMachine();

// Program output (pcPrintf) goes through one sink; the default writes to standard output.
// A display that owns the terminal may hold the text and release it at shutdown.
using OutputSink = std::function<void(std::string_view text)>;
void setOutputSink(OutputSink sink); // an empty sink restores standard output
// The last whole line the program printed, without its newline (at most its last 256 bytes).
std::string_view lastOutputLine();

// A key script as the keyboard plays it: bytes typed ahead and pauses of a number of
// key-waiting tests.
struct KeyStep {
    bool isWait;
    std::uint32_t value; // the byte, or the number of key-waiting tests that report nothing
};
using KeyScript = std::vector<KeyStep>;
void setKeyScript(KeyScript script); // replaces any script that has not run out yet

// The emulated memory size behind pcMalloc and pcCalloc.
constexpr std::uint64_t DEFAULT_MEMORY_MIB = 1024;
constexpr std::uint64_t MAX_MEMORY_MIB = 1048576;
void setMemorySize(std::uint64_t bytes);
std::uint64_t memorySize();
std::uint64_t memoryInUse();
// The requests the machine refused: those larger than its memory had left (the sum of their
// sizes, and the memory in use when the last was refused), and whether the host itself had no
// room for one (its memory limit).
struct MemoryShortfall {
    std::uint64_t refusedBytes = 0;
    std::uint64_t inUseAtLast = 0;
    bool hostRefused = false;
};
const MemoryShortfall& memoryShortfall();

// A capture, recording, screenshot or key log that was asked for could not be written: the
// program's own status at exit becomes FILE_FAILED_STATUS (a signal's status stays).
constexpr int FILE_FAILED_STATUS = 3;
void noteFileFailure();
bool fileFailed();

// For the tests: how many exit handlers are registered.
int exitHandlerCount();
} // namespace pc
