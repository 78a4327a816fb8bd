// The hook through which the PC finishes the driver's background work (background_work.h).
#include "process/background_work.h"

#include <atomic>

namespace {

std::atomic<void (*)()> backgroundSettle{nullptr};
thread_local bool backgroundThread = false;

} // namespace

namespace process {

void setBackgroundWork(void (*settle)()) {
    backgroundSettle.store(settle, std::memory_order_release);
}

void settleBackgroundWork() {
    if (void (*settle)() = backgroundSettle.load(std::memory_order_acquire)) {
        settle();
    }
}

void markBackgroundThread() {
    backgroundThread = true;
}

bool onBackgroundThread() {
    return backgroundThread;
}

} // namespace process
