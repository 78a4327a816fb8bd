// The host's start of the emulated PC, up to the program's entry.
#include "host/host_start.h"
#include "host/display/display.h"
#include "host/host_events.h"
#include "host/key_script/key_log.h"
#include "host/media/capture.h"
#include "host/media/gif_recorder.h"
#include "host/media/screenshot.h"
#include "host/pacing.h"
#include "host/private/displays.h"
#include "host/private/write_whole.h"
#include "host/settings.h"
#include "host/standard_descriptors.h"
#include "host/starting_speed.h"
#include "host/terminal_text.h"
#include "pc/pc.h"
#include "pc/signals.h"
#include "process/memory_limits.h"
#include "process/render_threads.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(2);
}

// The cells of a frame as the command line asks (the last -grid X Y; 10 x 10 without one), read
// ahead of the program for the rasteriser threads only: a number it would refuse changes
// nothing but that choice.
long long gridCells(int argc, char** argv) {
    long long cells = 10LL * 10LL;
    for (int i = 1; i + 2 < argc; ++i) {
        if (argv[i] != nullptr && std::string_view(argv[i]) == "-grid" && argv[i + 1] != nullptr &&
            argv[i + 2] != nullptr) {
            const long long x = std::strtoll(argv[i + 1], nullptr, 10);
            const long long y = std::strtoll(argv[i + 2], nullptr, 10);
            cells = x > 0 && y > 0 && x < (1LL << 24) && y < (1LL << 24) ? x * y : 0;
        }
    }
    return cells;
}

} // namespace

namespace host {

void startUp(int argc, char** argv, int (*entry)(int, char**)) {
    attachHost();
    openStandardDescriptors();
    // A reader that went away (`ripplex | head`) must not end the program before its files are
    // written: the write fails with EPIPE, the output is dropped, the status stands.
    std::signal(SIGPIPE, SIG_IGN);
    process::setRenderThreads(gridCells(argc, argv));
    process::fitRenderingToLimits();
    std::string message;
    std::optional<Settings> settings =
        readSettings([](const char* name) { return std::getenv(name); }, message);
    if (!settings) {
        refuse(message);
    }
    std::string reason;
    if (!settings->recordPath.empty() && !checkRecordPath(settings->recordPath, reason)) {
        refuse("ripplex: RIPPLEX_RECORD=\"" + escapeForTerminal(settings->recordPath) +
               "\": cannot write there: " + reason);
    }
    if (!settings->recordPath.empty() && !settings->capturePath.empty() &&
        sameFileTarget(settings->capturePath, settings->recordPath)) {
        refuse("ripplex: RIPPLEX_CAPTURE=\"" + escapeForTerminal(settings->capturePath) +
               "\" and RIPPLEX_RECORD=\"" + escapeForTerminal(settings->recordPath) +
               "\" name the same file");
    }
    if (!settings->keyLogPath.empty() &&
        !checkKeyLogPath(settings->keyLogPath, {settings->capturePath, settings->recordPath},
                         message)) {
        refuse(message);
    }
    std::unique_ptr<Display> display;
    if (!openDisplay(*settings, display, message)) {
        refuse(message);
    }
    setMachineSpeed(startingSpeed(*settings, display != nullptr, stderr));
    setDisplay(std::move(display));
    setAspectCorrection(settings->aspect);
    if (!settings->recordPath.empty()) {
        startRecording(settings->recordPath, settings->recordFrames, settings->aspect);
    }
    setKeyScript(std::move(settings->keys));
    if (!settings->keyLogPath.empty()) {
        startKeyLog(settings->keyLogPath);
    }
    setCapturePath(settings->capturePath);
    pc::setMemorySize(settings->memoryMiB << 20);
    pc::installSignalHandlers();
    pcExit(entry(argc, argv));
}

} // namespace host
