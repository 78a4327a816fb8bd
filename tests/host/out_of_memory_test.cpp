// The paths a long run grows, under an address-space limit (ulimit -v) set in a child: each
// stops with one message and keeps what it has whole; nothing ends the run by std::bad_alloc.
#include "host/host_start.h"
#include "host/key_script/key_log.h"
#include "host/key_script/key_script_file.h"
#include "host/media/gif_recorder.h"
#include "host/pacing.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/emulator.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/gif_read.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using OutOfMemory = FreshMachine;

// The address space may grow by extra bytes from now on; without bytes, as much as it likes.
void limitAddressSpace(std::size_t extra) {
    std::ifstream status("/proc/self/status");
    std::size_t usedKib = 0;
    for (std::string field; status >> field;) {
        if (field == "VmSize:") {
            status >> usedKib;
            break;
        }
    }
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = extra == 0 ? limit.rlim_max : usedKib * 1024 + extra;
    setrlimit(RLIMIT_AS, &limit);
}

// What run writes on standard error, read back from a file (the death test's own reading of
// standard error takes it whole).
std::string saidBy(const std::string& file, const std::function<void()>& run) {
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether said is exactly before, a decimal number and after; the number into number.
bool numberBetween(const std::string& said, const std::string& before, const std::string& after,
                   std::size_t& number) {
    if (said.size() <= before.size() + after.size() || said.rfind(before, 0) != 0 ||
        said.compare(said.size() - after.size(), after.size(), after) != 0) {
        return false;
    }
    const std::string digits =
        said.substr(before.size(), said.size() - before.size() - after.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
        return false;
    }
    number = std::stoul(digits);
    return true;
}

// Ends the child: 0 when ok, else 1 after saying why.
[[noreturn]] void endChild(bool ok, const std::string& why) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", why.c_str());
    }
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

// Frames of noise, which the encoder cannot shrink, until the recording has outgrown the room.
TEST_F(OutOfMemory, ARecordingStopsAtItsLastWholeFrameAndIsWrittenAtTheEnd) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user ignores address-space limits (RLIMIT_AS)";
#endif
#if defined(RIPPLEX_UNDER_ASAN)
    GTEST_SKIP() << "built with AddressSanitizer, whose allocator ends the process when the "
                    "address-space limit refuses it a mapping";
#endif
    ScratchDir dir;
    const std::string path = dir.file("long.gif");
    auto record = [&] {
        host::setMachineSpeed(50); // each pass 2 cs: a frame of its own
        pcSetVideoMode(PC_MODE_13H);
        host::startRecording(path, host::MAX_RECORD_FRAMES, false);
        limitAddressSpace(std::size_t{48} << 20);
        std::uint32_t noise = 1;
        for (int pass = 0; pass < 2000; ++pass) {
            for (std::size_t at = 0; at < PC_FRAME_BYTES; ++at) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                pcFrameMemory()[at] = static_cast<std::uint8_t>(noise);
            }
            host::recordPass(); // as a pass does, without its pacing
        }
        limitAddressSpace(0);
        bool written = false;
        const std::string said =
            saidBy(dir.file("said.txt"), [&] { written = host::finishRecording(); });
        std::size_t frames = 0;
        if (!written || !numberBetween(said, "ripplex: recording \"" + path + "\" stopped at ",
                                       " frames (out of memory)\n", frames)) {
            endChild(false, "said: " + said);
        }
        GifMovie movie;
        std::string why;
        endChild(readGif(path, movie, why) && movie.frames.size() == frames &&
                     movie.frames.size() > 100 && movie.frames.size() < 2000,
                 "read back: " + why + ", " + std::to_string(movie.frames.size()) + " frames");
    };
    EXPECT_EXIT(record(), ::testing::ExitedWithCode(0), "");
}

// The key log stops where its script could no longer be read back, or where there is no room:
// what it has is written, and replays.
TEST_F(OutOfMemory, TheKeyLogStopsAtItsCapOrItsRoomAndIsWrittenAtTheEnd) {
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "qemu-user ignores address-space limits (RLIMIT_AS)";
#endif
    struct Case {
        const char* label;
        std::size_t room; // bytes the address space may grow by; 0: no limit
        const char* why;
    };
    const Case cases[] = {
        {"a script longer than a script file may be", 0, "a script read back holds at most 64 MiB"},
        {"an address-space limit", std::size_t{16} << 20, "out of memory"},
    };
    for (const Case& c : cases) {
#if defined(RIPPLEX_UNDER_ASAN)
        if (c.room != 0) {
            continue; // AddressSanitizer's allocator ends the process on a refused mapping
        }
#endif
        ScratchDir dir;
        const std::string path = dir.file("keys.txt");
        auto log = [&] {
            host::startKeyLog(path);
            limitAddressSpace(c.room);
            for (int key = 0; key < 5000000; ++key) {
                host::logKeyAnswer(false);
                host::logKeyRead(1); // "#1", after a pause of one test
            }
            limitAddressSpace(0);
            const std::string said = saidBy(dir.file("said.txt"), host::writeKeyLog);
            std::size_t keys = 0;
            if (!numberBetween(said, "ripplex: key log \"" + path + "\" stopped at ",
                               std::string(" keys (") + c.why + ")\n", keys)) {
                endChild(false, "said: " + said);
            }
            std::string text, why;
            const bool read = host::readKeyScriptFile(path, text, why);
            endChild(read && text == host::keyLogScript() &&
                         text.size() ==
                             keys * std::string("+1 #1\n").size() + std::string("+1\n").size(),
                     "read back: " + why + ", " + std::to_string(text.size()) + " bytes");
        };
        EXPECT_EXIT(log(), ::testing::ExitedWithCode(0), "") << c.label;
    }
}

int entryOutOfMemory(int, char**) {
    pcSetVideoMode(PC_MODE_13H);
    throw std::bad_alloc();
}

// What nothing nearer catches ends the run as the program's own end does: the capture and the key
// log are written.
TEST_F(OutOfMemory, WhatNothingCatchesEndsTheRunWithItsFilesWritten) {
    ScratchDir dir;
    auto start = [&] {
        setenv("RIPPLEX_DISPLAY", "none", 1);
        setenv("RIPPLEX_CAPTURE", dir.file("end.png").c_str(), 1);
        setenv("RIPPLEX_KEYLOG", dir.file("keys.txt").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("no-config").c_str(), 1);
        static char name[] = "ripplex";
        static char* argv[] = {name, nullptr};
        host::startUp(1, argv, entryOutOfMemory);
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), "^ripplex: out of memory\n$");
    EXPECT_TRUE(std::filesystem::exists(dir.file("end.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("keys.txt")));
}

} // namespace
