// readCommandLine on arbitrary argument vectors (the input split at zero bytes). It must accept
// or refuse without a sanitizer report, print nothing when it accepts, and print exactly one of
// its own messages when it refuses.
#include "pc/machine.h"
#include "wave/wave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each run builds an argument vector headed by a program name, parses it with the output captured
// in a string, and judges the return value and that string together. A broken rule goes to fail,
// which aborts so that the fuzzer reports the input. The target is called many times in one
// process, so resetWave comes before each parse.
constexpr std::size_t MAX_ARGUMENTS = 64;

const char* const OPTION_NAMES[] = {"-ci", "-rgb",  "-sb",   "-db",   "-dr",
                                    "-ir", "-grid", "-size", "-wave", "-frames"};

bool isOptionName(const std::string& text) {
    for (const char* name : OPTION_NAMES) {
        if (text == name) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void fail(const char* what, const std::string& output) {
    std::fprintf(stderr, "fuzz_command_line: %s; output: \"%s\"\n", what, output.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args = {"ripplex"};
    std::string current;
    for (std::size_t i = 0; i < size && args.size() < MAX_ARGUMENTS; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    // The last field has no zero byte to end it. "-ci" and "-ci" with a zero byte after it both
    // give one argument, and an empty input gives one empty argument.
    if (args.size() < MAX_ARGUMENTS && (size == 0 || data[size - 1] != 0)) {
        args.push_back(current);
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or shrink from here on.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    std::string output;
    pc::setOutputSink([&output](std::string_view text) { output += text; });
    resetWave();
    const std::int16_t accepted = readCommandLine(static_cast<int>(args.size()), argv.data());
    // The sink holds a reference to the local output, so it is removed before this call returns.
    pc::setOutputSink({});

    if (accepted == 1) {
        if (!output.empty()) {
            fail("accepted with output", output);
        }
        return 0;
    }
    if (accepted != 0) {
        fail("result neither 0 nor 1", output);
    }
    static const char* const valueMessages[] = {"-grid (No numbers).\n", "-checker (No number).\n",
                                                "-wave (No number).\n", "-frames (No number).\n"};
    for (const char* message : valueMessages) {
        if (output == message) {
            return 0;
        }
    }
    // The refused argument comes first and varies, so only the ending is fixed. The length is
    // checked first, since the subtraction would wrap on a shorter output.
    const std::string suffix = " (Bad option).\n";
    if (output.size() < suffix.size() ||
        output.compare(output.size() - suffix.size(), suffix.size(), suffix) != 0) {
        fail("refused with a message not its own", output);
    }
    const std::string named = output.substr(0, output.size() - suffix.size());
    bool isArgument = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        isArgument = isArgument || args[i] == named;
    }
    if (!isArgument || isOptionName(named)) {
        fail("bad option message names no bad argument", output);
    }
    return 0;
}
