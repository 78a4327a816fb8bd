// The host's start of the emulated PC, up to the program's entry.
#include "host/host_start.h"
#include "host/command_line.h"
#include "host/display/display.h"
#include "host/display/displays.h"
#include "host/exit_hints.h"
#include "host/help.h"
#include "host/host_events.h"
#include "host/key_script/key_log.h"
#include "host/media/capture.h"
#include "host/media/gif_recorder.h"
#include "host/media/key_recording.h"
#include "host/media/pictures_folder.h"
#include "host/media/screenshot.h"
#include "host/pacing.h"
#include "host/private/write_whole.h"
#include "host/settings.h"
#include "host/settings_file.h"
#include "host/standard_descriptors.h"
#include "host/start_progress.h"
#include "host/starting_speed.h"
#include "host/terminal_text.h"
#include "pc/pc.h"
#include "process/memory_limits.h"
#include "process/render_threads.h"
#include "process/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The display setting as far as it is known yet (the command line's, the environment's, the
// file's, in the order they are read), for the message box of a start that failed.
std::string askedDisplay = host::AUTOMATIC_DISPLAY;

// The start refused: the message on standard error and status 2. Where neither standard error
// nor standard input is a terminal (a start from the desktop's menu) and the display asked for is
// one of the desktop's, the message is also shown there, in a message box the user closes. A
// script run from a terminal with standard error sent to a file gets no box, which would hold it.
[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    if (isatty(STDERR_FILENO) == 0 && isatty(STDIN_FILENO) == 0) {
        host::tellStartFailure(askedDisplay, message);
    }
    std::_Exit(2);
}

// A bad option of the host's: its line, then where the options are told.
[[noreturn]] void refuseOption(const std::string& message) {
    refuse(message + "\n" + host::HELP_HINT);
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

const char* environmentValue(const char* name) {
    return std::getenv(name);
}

// Standard output written whole, or the program ends with status 1 saying so.
void finishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "ripplex: cannot write to standard output: %s\n",
                     std::strerror(errno));
        std::exit(1);
    }
}

// --settings: each setting's value in force and where it came from, on standard output; status 0.
[[noreturn]] void showSettings(const host::Settings& settings) {
    host::printSettingsInForce(stdout, settings);
    finishOutput();
    std::exit(0);
}

// --help and --version, when they are the one argument: the answer on standard output, status 0.
void answerHostRequest(int argc, char** argv) {
    const host::HostRequest request = host::hostRequest(argc, argv);
    if (request == host::HostRequest::none) {
        return;
    }
    if (request == host::HostRequest::help) {
        host::printHelp(stdout, host::settingsFilePath(environmentValue));
    } else {
        host::printVersion(stdout);
    }
    finishOutput();
    std::exit(0);
}

} // namespace

namespace host {

void startUp(int argc, char** argv, int (*entry)(int, char**)) {
    attachHost();
    openStandardDescriptors();
    // The host's arguments out; what is left is the program's, for as long as it runs.
    static HostArguments arguments;
    std::string message;
    if (!takeHostArguments(argc, argv, arguments, message)) {
        refuseOption(message);
    }
    argc = static_cast<int>(arguments.program.size()) - 1;
    argv = arguments.program.data();
    bool displayGiven = false;
    for (const OptionSetting& option : arguments.settings) {
        if (option.name == "display") {
            askedDisplay = option.value;
            displayGiven = true;
        }
    }
    if (const char* variable = std::getenv("RIPPLEX_DISPLAY"); !displayGiven && variable) {
        askedDisplay = variable;
        displayGiven = true;
    }
    if (!arguments.ended) {
        answerHostRequest(argc, argv);
    }
    for (const std::string& line : unknownSettingVariables(environ)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // A reader that went away (`ripplex | head`) must not end the program before its files are
    // written: the write fails with EPIPE, the output is dropped, the status stands.
    std::signal(SIGPIPE, SIG_IGN);
    // A write beyond the file-size limit (ulimit -f) fails with EFBIG ("File too large"), as on a
    // full disk, instead of the limit's signal ending the process in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    process::setRenderThreads(gridCells(argc, argv));
    process::fitRenderingToLimits();
    SettingsFile file;
    const std::string filePath = settingsFilePath(environmentValue);
    if (!filePath.empty() && !readSettingsFile(filePath, file, message)) {
        refuse(message);
    }
    if (const auto found = file.values.find("display");
        !displayGiven && found != file.values.end()) {
        askedDisplay = found->second.first;
        if (askedDisplay.size() >= 2 && askedDisplay.front() == '"' && askedDisplay.back() == '"') {
            askedDisplay = askedDisplay.substr(1, askedDisplay.size() - 2);
        }
    }
    std::optional<Settings> settings =
        readSettings(environmentValue, &file, arguments.settings, message);
    if (settings) {
        askedDisplay = settings->display;
    }
    if (!settings) {
        // A bad value of an option of the command line is a bad option.
        if (message.rfind("ripplex: --", 0) == 0) {
            refuseOption(message);
        }
        refuse(message);
    }
    if (arguments.showSettings) {
        showSettings(*settings);
    }
    std::string reason;
    if (!settings->recordPath.empty() && !checkRecordPath(settings->recordPath, reason)) {
        refuse(settingMessage(*settings, "record", "cannot write there: " + reason));
    }
    if (!settings->recordPath.empty() && !settings->capturePath.empty() &&
        sameFileTarget(settings->capturePath, settings->recordPath)) {
        refuse("ripplex: " + settingLabel(*settings, "capture") + " and " +
               settingLabel(*settings, "record") + " name the same file");
    }
    if (!settings->keyLogPath.empty() &&
        !checkKeyLogPath(settings->keyLogPath,
                         {settings->capturePath, settings->recordPath, settings->keyScriptPath},
                         message)) {
        // The key log's check names the variable; the setting may have come from elsewhere.
        const std::string asVariable =
            "ripplex: RIPPLEX_KEYLOG=\"" + escapeForTerminal(settings->keyLogPath) + "\": ";
        if (message.rfind(asVariable, 0) == 0) {
            message = settingMessage(*settings, "keylog", message.substr(asVariable.size()));
        }
        refuse(message);
    }
    std::unique_ptr<Display> display;
    if (!openDisplay(*settings, display, message)) {
        refuse(message);
    }
    setMachineSpeed(startingSpeed(*settings, display != nullptr, stderr));
    startProgressClock(isatty(STDERR_FILENO) != 0);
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
    setKeyRecordingOptions(settings->recordFrames, settings->aspect);
    setPicturesFolder(settings->picturesFolder);
    pc::setMemorySize(settings->memoryMiB << 20);
    process::installSignalHandlers();
    try {
        pcExit(entry(argc, argv));
    } catch (const std::bad_alloc&) {
        // Whatever found no memory and was not caught nearer ends the run as the program's own
        // end does, its files written.
        std::fputs("ripplex: out of memory\n", stderr);
        pcExit(1);
    }
}

} // namespace host
