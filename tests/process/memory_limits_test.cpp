// The heap settings made at start-up for the rendering library, each tried in a child process of
// its own: a block of 1 MiB comes from the heap (not a mapping of its own) and, once freed, stays
// there, unless a limit is in force or the user set glibc's malloc settings.
#include "process/memory_limits.h"
#include "tests/support/emulator.h"
#include "tests/support/sanitizer.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace {

// Runs prepare, then the start-up's settings, then takes and frees a 1 MiB block: true when the
// block came from the heap and the heap kept it after the free.
bool freedBlockStaysInHeap(const std::function<void()>& prepare) {
    const pid_t child = fork();
    if (child == 0) {
        // glibc's start-up values again, and no free memory at the heap's top: this process's
        // earlier frees may have raised the one and left the other.
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        malloc_trim(0);
        prepare();
        process::fitRenderingToLimits();
        const std::size_t mappedBefore = mallinfo2().hblkhd;
        // volatile: the compiler may not drop a block that nothing reads.
        void* volatile block = std::malloc(1 << 20);
        const bool fromHeap = mallinfo2().hblkhd == mappedBefore;
        const std::size_t heapWithBlock = mallinfo2().arena;
        std::free(block);
        const bool kept = mallinfo2().arena == heapWithBlock;
        _exit(fromHeap && kept ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HeapSettings, FreedBlocksStayForReuseUnlessALimitOrTheUserDecides) {
#ifdef RIPPLEX_UNDER_ASAN
    GTEST_SKIP() << "built with AddressSanitizer, whose allocator replaces glibc's heap";
#endif
    EXPECT_TRUE(freedBlockStaysInHeap([] {}));
    const struct {
        const char* what;
        std::function<void()> prepare;
    } untouched[] = {
        {"GLIBC_TUNABLES", [] { setenv("GLIBC_TUNABLES", "glibc.malloc.check=0", 1); }},
        {"MALLOC_TRIM_THRESHOLD_", [] { setenv("MALLOC_TRIM_THRESHOLD_", "131072", 1); }},
        {"address-space limit",
         [] {
             const rlimit limit{rlim_t{64} << 30, rlim_t{64} << 30};
             setrlimit(RLIMIT_AS, &limit);
         }},
    };
    for (const auto& [what, prepare] : untouched) {
#if defined(RIPPLEX_UNDER_EMULATOR)
        if (std::string_view(what) == "address-space limit") {
            continue;
        }
#endif
        EXPECT_FALSE(freedBlockStaysInHeap(prepare)) << what;
    }
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP()
        << "the address-space limit not tried: qemu-user ignores address-space limits (RLIMIT_AS)";
#endif
}

} // namespace
