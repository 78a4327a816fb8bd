// The run-time library's exit handlers, exit, break check and pseudo-random generator.
#include "pc/pc.h"
#include "pc/private/pc_parts.h"
#include "process/background_work.h"
#include "process/signals.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int MAX_EXIT_HANDLERS = 32;

struct Runtime {
    void (*handlers[MAX_EXIT_HANDLERS])();
    int handlerCount;
    std::uint32_t randNext;
};

Runtime runtime = {{}, 0, 1};

} // namespace

int pcAtExit(void (*handler)()) {
    if (handler == nullptr || runtime.handlerCount == MAX_EXIT_HANDLERS) {
        return 1;
    }
    runtime.handlers[runtime.handlerCount++] = handler;
    return 0;
}

[[noreturn]] void pcExit(int status) {
    process::settleBackgroundWork();
    if (!process::programEnding()) {
        process::markProgramEnding();
        // Before a handler brings text mode back.
        pc::machineEvents().exitStarting();
    }
    // Each handler is taken off the list before it runs, so an exit called from inside a
    // handler goes on with the ones still waiting and none runs twice.
    while (runtime.handlerCount > 0) {
        void (*handler)() = runtime.handlers[--runtime.handlerCount];
        handler();
    }
    std::fflush(stdout);
    pc::machineEvents().exitEnding();
    std::fflush(nullptr);
    std::_Exit(pc::fileFailed() && process::endingSignal() == 0 ? pc::FILE_FAILED_STATUS : status);
}

void pcCheckBreak() {
    process::settleBackgroundWork();
    pc::honourSignals();
    pc::machineEvents().breakCheck();
}

// The DOS C run-time's linear congruential generator.
int pcRand() {
    process::settleBackgroundWork();
    runtime.randNext = runtime.randNext * 1103515245u + 12345u;
    return static_cast<int>((runtime.randNext / 65536u) % 32768u);
}

namespace pc {

void honourSignals() {
    if (const int signal = process::endingSignal(); signal != 0 && !process::programEnding()) {
        pcExit(128 + signal);
    }
}

int exitHandlerCount() {
    return runtime.handlerCount;
}

void resetRuntime() {
    runtime = {{}, 0, 1};
}

} // namespace pc
