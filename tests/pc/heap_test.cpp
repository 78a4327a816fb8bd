/*
 * Checks the program's heap calls against a machine whose memory size is a budget in bytes.
 * pcMalloc and pcCalloc add the requested size to the count that pc::memoryInUse reports and give
 * null when the budget would be passed; pcFree takes it off again. A reset starts the count
 * afresh.
 */
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/fresh_machine.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Heap = FreshMachine;

constexpr std::size_t MiB = std::size_t{1} << 20;

TEST_F(Heap, AllocationsCountAgainstTheMemorySize) {
    pc::setMemorySize(MiB);
    void* most = pcMalloc(MiB - 100);
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(pc::memoryInUse(), MiB - 100);
    // Only 100 bytes are left: 101 fails, and the 10 x 10 below still fits, so a refused request
    // must not be counted.
    EXPECT_EQ(pcMalloc(101), nullptr);
    void* rest = pcCalloc(10, 10);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(pcMalloc(1), nullptr);
    pcFree(most);
    EXPECT_EQ(pc::memoryInUse(), 100u);
    void* again = pcMalloc(MiB - 100);
    EXPECT_NE(again, nullptr);
    pcFree(again);
    pcFree(rest);
    pcFree(nullptr);
    EXPECT_EQ(pc::memoryInUse(), 0u);
}

TEST_F(Heap, ImpossibleRequestsGiveNull) {
    EXPECT_EQ(pcMalloc(0), nullptr);
    EXPECT_EQ(pcCalloc(0, 8), nullptr);
    EXPECT_EQ(pcCalloc(8, 0), nullptr);
    EXPECT_EQ(pcCalloc(SIZE_MAX / 2 + 1, 2), nullptr); // count x size overflows
    // This product wraps to 1, so a check of the wrapped size alone would grant it.
    EXPECT_EQ(pcCalloc(SIZE_MAX, SIZE_MAX), nullptr);
    EXPECT_EQ(pcMalloc(SIZE_MAX), nullptr);
    // More than the default 1024 MiB machine, though the host might over-commit it.
    EXPECT_EQ(pcMalloc(pc::DEFAULT_MEMORY_MIB * MiB + 1), nullptr);
    EXPECT_EQ(pcCalloc(1u << 20, 1025), nullptr);
    EXPECT_EQ(pc::memoryInUse(), 0u);
}

TEST_F(Heap, CallocZeroFillsAndBlocksAreAligned) {
    pc::setMemorySize(64 * MiB);
    for (int round = 0; round < 3; ++round) {
        auto* block = static_cast<unsigned char*>(pcMalloc(4096));
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < 4096; ++i) {
            // Dirties the memory, so that a pcCalloc given the same 4096 bytes shows any it did
            // not clear.
            block[i] = 0xAB;
        }
        pcFree(block);
        auto* zeroed = static_cast<unsigned char*>(pcCalloc(512, 8));
        ASSERT_NE(zeroed, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeroed) % alignof(std::max_align_t), 0u);
        for (int i = 0; i < 4096; ++i) {
            ASSERT_EQ(zeroed[i], 0) << i;
        }
        pcFree(zeroed);
    }
}

TEST_F(Heap, BlocksFromBeforeAResetDoNotUnbalanceTheCount) {
    void* old = pcMalloc(1000);
    ASSERT_NE(old, nullptr);
    pc::resetMachine();
    EXPECT_EQ(pc::memoryInUse(), 0u);
    void* fresh = pcMalloc(10);
    // The reset already dropped these 1000 bytes; subtracting them again would spoil the count of
    // 10.
    pcFree(old);
    EXPECT_EQ(pc::memoryInUse(), 10u);
    pcFree(fresh);
    EXPECT_EQ(pc::memoryInUse(), 0u);
}

} // namespace
