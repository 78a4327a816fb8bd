// The host's start of the emulated PC, up to the program's entry.
#include "pc.h"
#include "settings.h"
#include "signals.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    // _Exit runs no exit handlers and flushes no streams, so this must come first.
    std::fflush(nullptr);
    std::_Exit(2);
}

} // namespace

namespace pc {

// Settings and display are settled before any machine state is set, so a refusal ends the process
// with status 2 before the program's entry runs.
void startUp(int argc, char** argv, int (*entry)(int, char**)) {
    std::string message;
    std::optional<Settings> settings =
        readSettings([](const char* name) { return std::getenv(name); }, message);
    if (!settings) {
        refuse(message);
    }
    std::unique_ptr<Display> display;
    if (!openDisplay(settings->display, display, message)) {
        refuse(message);
    }
    setDisplay(std::move(display));
    setKeyScript(std::move(settings->keys));
    setCapturePath(settings->capturePath);
    // MiB to bytes: 1024 becomes 1073741824.
    setMemorySize(settings->memoryMiB << 20);
    installSignalHandlers();
    // The entry's return value becomes the exit status; pcExit does not return.
    pcExit(entry(argc, argv));
}

} // namespace pc
