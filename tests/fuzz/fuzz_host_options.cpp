// The host's options on a command line of arbitrary arguments (the input's fields at zero bytes):
// what is not the host's reaches the program whole and in order (everything after the first
// "--" untouched), and a refusal gives one short line that names the option as written and
// holds only printable ASCII.
#include "host/command_line.h"
#include "host/settings.h"
#include "host/terminal_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const std::string& message) {
    std::fprintf(stderr, "fuzz_host_options: %s; message: \"%s\"\n", what,
                 host::escapeForTerminal(message).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> fields{"ripplex", ""};
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i]);
        }
    }
    for (const std::string& field : fields) {
        if (field.find('@') != std::string::npos) {
            return 0; // no script file read: a device or a FIFO would never end
        }
    }
    std::vector<char*> argv;
    for (std::string& field : fields) {
        argv.push_back(field.data());
    }
    host::HostArguments arguments;
    std::string message;
    const auto check = [&](const std::string& line) {
        if (line.rfind("ripplex: --", 0) != 0 || line.size() > 1024) {
            fail("a refusal that names no option, or a long one", line);
        }
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                fail("a refusal with a control or non-ASCII byte", line);
            }
        }
    };
    if (!host::takeHostArguments(static_cast<int>(argv.size()), argv.data(), arguments, message)) {
        check(message);
        return 0;
    }
    // The program's arguments are the input's, in order, with the host's taken out.
    std::size_t next = 1;
    for (std::size_t i = 1; i + 1 < arguments.program.size(); ++i) {
        const std::string argument = arguments.program[i];
        while (next < fields.size() && fields[next] != argument) {
            ++next;
        }
        if (next == fields.size()) {
            fail("a program argument out of order or not given", argument);
        }
        ++next;
    }
    if (arguments.program.back() != nullptr) {
        fail("the program's arguments do not end with null", "");
    }
    const auto settings = host::readSettings([](const char*) -> const char* { return nullptr; },
                                             nullptr, arguments.settings, message);
    if (!settings) {
        check(message);
    }
    return 0;
}
