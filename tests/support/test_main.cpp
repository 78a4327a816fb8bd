// The tests' main. It ends the process with _Exit, as the emulated run-time's exit does:
// Mesa's own exit-time clean-up of llvmpipe's threads can deadlock when a context is still
// alive at exit, which would hang a test program that has already passed or failed.
#include "host/host_events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    host::attachHost(); // as start-up does: the host hears the PC's events
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // _Exit skips LeakSanitizer's exit-time check, so run it here.
    __lsan_do_leak_check();
#endif
    std::_Exit(result);
}
