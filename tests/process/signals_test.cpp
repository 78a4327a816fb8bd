#include "host/media/capture.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "process/signals.h"
#include "tests/support/emulator.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/png_read.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

using Signals = FreshMachine;

void interruptAgain() {
    std::fputs("i", stderr);
    raise(SIGTERM);
    std::fputs("-survived", stderr);
}

// The program notices a signal where it polls; the exit then runs like any other.
TEST_F(Signals, SignalEndsTheProgramAtTheNextPoll) {
    struct Case {
        int signal;
        void (*poll)();
    };
    const Case cases[] = {
        {SIGINT, [] { (void)pcKeyWaiting(); }},
        {SIGTERM, [] { (void)pcKeyWaiting(); }},
        {SIGQUIT, [] { (void)pcKeyWaiting(); }},
        {SIGINT, [] { pcOutPort(PC_PORT_DAC_WRITE_INDEX, 1); }},
        // The other signals from outside whose default action ends the process.
        {SIGUSR1, [] { (void)pcKeyWaiting(); }},
        {SIGALRM, [] { (void)pcKeyWaiting(); }},
        {SIGXCPU, [] { (void)pcKeyWaiting(); }},
        {SIGRTMIN, [] { (void)pcKeyWaiting(); }},
        {SIGRTMAX, [] { pcOutPort(PC_PORT_DAC_WRITE_INDEX, 1); }},
    };
    for (const Case& c : cases) {
#if defined(RIPPLEX_UNDER_EMULATOR)
        if (c.signal == SIGRTMAX) {
            continue;
        }
#endif
        EXPECT_EXIT(
            {
                process::installSignalHandlers();
                pcAtExit(sayLetter<'a'>);
                pcAtExit(sayLetter<'b'>);
                raise(c.signal);
                std::fputs("noted ", stderr); // the handler itself does nothing more
                c.poll();
                std::fputs("-not-reached", stderr);
            },
            ::testing::ExitedWithCode(128 + c.signal), "^noted ba$");
    }
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP()
        << "SIGRTMAX not tried: qemu-user delivers neither of the two highest real-time signals";
#endif
}

// A signal that arrives while an entry is being written ends the program at the next index
// write, before the new index takes effect: the entry is whole and the index follows it.
TEST_F(Signals, SignalWaitsForTheDacEntryToBeWhole) {
    EXPECT_EXIT(
        {
            process::installSignalHandlers();
            pcAtExit([] {
                pcOutPort(PC_PORT_DAC_DATA, 7); // lands where the index stood at the end
                const pc::DacTable& dac = pc::dacTable();
                std::fprintf(stderr, "%d %d %d %d %d", dac[15], dac[16], dac[17], dac[18], dac[27]);
            });
            pcOutPort(PC_PORT_DAC_WRITE_INDEX, 5);
            raise(SIGTERM);
            pcOutPort(PC_PORT_DAC_DATA, 1);
            pcOutPort(PC_PORT_DAC_DATA, 2);
            pcOutPort(0x80, 0);
            pcOutPort(PC_PORT_DAC_DATA, 3);
            pcOutPort(PC_PORT_DAC_WRITE_INDEX, 9);
            std::fputs("-not-reached", stderr);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "^1 2 3 7 21$"); // entry 9 keeps its red
}

TEST_F(Signals, SignalDuringAKeyWaitEndsTheWaitWithTheCapture) {
    ScratchDir dir;
    std::string path = dir.file("interrupted.png");
    EXPECT_EXIT(
        {
            process::installSignalHandlers();
            pcSetVideoMode(PC_MODE_13H);
            pcFrameMemory()[0] = 99;
            host::setCapturePath(path);
            pcAtExit([] { pcSetVideoMode(PC_MODE_TEXT); });
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                kill(getpid(), SIGINT);
            }).detach();
            pcReadKey();
        },
        ::testing::ExitedWithCode(130), "^$");
    IndexedPng png;
    std::string error;
    ASSERT_TRUE(readIndexedPng(path, png, error)) << error;
    EXPECT_EQ(png.indices[0], 99);
}

TEST_F(Signals, SecondSignalEndsTheProcessAtOnce) {
    // During the exit: the handlers still waiting are not run.
    EXPECT_EXIT(
        {
            process::installSignalHandlers();
            pcAtExit(sayLetter<'a'>);
            pcAtExit(interruptAgain);
            pcExit(1);
        },
        ::testing::ExitedWithCode(143), "^i$");
    // Before the program has polled the first one, a second later.
    EXPECT_EXIT(
        {
            process::installSignalHandlers();
            pcAtExit(sayLetter<'a'>);
            raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            raise(SIGTERM);
            std::fputs("-survived", stderr);
        },
        ::testing::ExitedWithCode(143), "^$");
}

// Signals that come together (a closed terminal sends SIGHUP, its shell may add SIGTERM) are
// one request: the program still ends through its exit, with the first one's status.
TEST_F(Signals, SignalsTogetherAreOneRequest) {
    EXPECT_EXIT(
        {
            process::installSignalHandlers();
            pcAtExit(sayLetter<'a'>);
            raise(SIGHUP);
            raise(SIGTERM);
            raise(SIGHUP);
            pcCheckBreak();
            std::fputs("-survived", stderr);
        },
        ::testing::ExitedWithCode(129), "^a$");
}

// The handler, and the wake it runs (a shutdown that fails sets errno), leave errno as the
// interrupted code had it: that code may be about to look at it.
TEST_F(Signals, HandlerKeepsErrno) {
    EXPECT_EXIT(
        {
            process::installSignalHandlers();
            process::setSignalWake([] { errno = EBADF; });
            errno = EAGAIN;
            raise(SIGINT);
            const int afterFirst = errno;
            raise(SIGTERM); // one request with the first: only noted
            std::fprintf(stderr, "%d %d", afterFirst == EAGAIN, errno == EAGAIN);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^1 1$");
}

// The screenshot's staging file and the picture's temporary file inside it are both removed;
// a file whose registration has ended stays.
TEST_F(Signals, SecondSignalRemovesEveryFileStillRegistered) {
    ScratchDir dir;
    for (const char* name : {"staging", "done", "temporary"}) {
        std::FILE* file = std::fopen(dir.file(name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    EXPECT_EXIT(
        {
            process::installSignalHandlers();
            process::pushKillCleanup(dir.file("staging").c_str());
            process::pushKillCleanup(dir.file("done").c_str());
            process::popKillCleanup();
            process::pushKillCleanup(dir.file("temporary").c_str());
            raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            raise(SIGTERM);
        },
        ::testing::ExitedWithCode(143), "^$");
    EXPECT_EQ(dir.names(), std::set<std::string>{"done"});
}

// The signals the process's own instructions raise (SIGSYS, SIGTRAP) still end it as they
// would, but give the terminal back and remove the registered files first; a signal ignored
// beforehand stays ignored.
TEST_F(Signals, OtherEndingSignalsRestoreAndCleanUpThenEndAsTheyWould) {
    ScratchDir dir;
    const std::string staging = dir.file("staging");
    for (int signal : {SIGSYS, SIGTRAP}) {
#if defined(RIPPLEX_UNDER_EMULATOR)
        if (signal == SIGTRAP) {
            continue;
        }
#endif
        std::FILE* file = std::fopen(staging.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        EXPECT_EXIT(
            {
                process::installSignalHandlers();
                process::setEmergencyRestore([] { (void)!write(STDERR_FILENO, "restored", 8); });
                process::pushKillCleanup(staging.c_str());
                pcAtExit(sayLetter<'a'>); // not run: the process does not end through the exit
                raise(signal);
                std::fputs("-survived", stderr);
            },
            ::testing::KilledBySignal(signal), "^restored$")
            << "signal " << signal;
        EXPECT_TRUE(dir.names().empty()) << "signal " << signal;
    }
    EXPECT_EXIT(
        {
            std::signal(SIGUSR2, SIG_IGN);
            process::installSignalHandlers();
            raise(SIGUSR2);
            std::fputs("survived", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^survived$");
#if defined(RIPPLEX_UNDER_EMULATOR)
    GTEST_SKIP() << "SIGTRAP not tried: qemu-user writes a line of its own on stderr for it";
#endif
}

} // namespace
