// The environment settings with arbitrary values: the input's fields at zero bytes are the values
// of the variables below, in their order; a missing field is an unset variable. A refusal gives one
// line that names a variable and holds only printable ASCII, so that it cannot act on a terminal;
// an acceptance keeps the values within their ranges.
#include "host/settings.h"
#include "host/terminal_text.h"
#include "pc/machine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const NAMES[] = {"RIPPLEX_DISPLAY",       "RIPPLEX_KEYS",     "RIPPLEX_CAPTURE",
                             "RIPPLEX_MEMORY",        "RIPPLEX_FPS",      "RIPPLEX_RECORD",
                             "RIPPLEX_RECORD_FRAMES", "RIPPLEX_ASPECT",   "RIPPLEX_PIXELS",
                             "RIPPLEX_SCALE",         "RIPPLEX_TERMINAL", "RIPPLEX_KEYLOG",
                             "RIPPLEX_FULLSCREEN",    "RIPPLEX_PICTURES"};
constexpr std::size_t NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

[[noreturn]] void fail(const char* what, const std::string& message) {
    std::fprintf(stderr, "fuzz_settings: %s; message: \"%s\"\n", what,
                 host::escapeForTerminal(message).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            fields.emplace_back();
        } else {
            fields.back() += static_cast<char>(data[i]);
        }
    }
    // A script from a file (@path) is read from an empty one: no input may make the target read
    // a device or a FIFO that never ends.
    if (fields.size() > 1 && fields[1].size() > 1 && fields[1][0] == '@' &&
        std::strchr(" \t\n\r", fields[1][1]) == nullptr) {
        fields[1] = "@/dev/null";
    }
    auto lookup = [&fields](const char* name) -> const char* {
        for (std::size_t k = 0; k < NAME_COUNT; ++k) {
            if (std::strcmp(name, NAMES[k]) == 0) {
                return k < fields.size() ? fields[k].c_str() : nullptr;
            }
        }
        return nullptr;
    };
    std::string message;
    const std::optional<host::Settings> settings = host::readSettings(lookup, message);
    if (!settings) {
        bool named = false;
        for (const char* name : NAMES) {
            named = named || message.rfind(std::string("ripplex: ") + name + "=\"", 0) == 0;
        }
        if (!named) {
            fail("a refusal that names no variable", message);
        }
        for (char c : message) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                fail("a refusal with a control or non-ASCII byte", message);
            }
        }
        return 0;
    }
    if (settings->memoryMiB < 1 || settings->memoryMiB > pc::MAX_MEMORY_MIB) {
        fail("memory size out of range", message);
    }
    if (fields.size() > 2 && settings->capturePath != fields[2]) {
        fail("capture path not kept as given", message);
    }
    if (fields.size() > 5 && settings->recordPath != fields[5]) {
        fail("recording path not kept as given", message);
    }
    if (settings->fps && *settings->fps > 1000) {
        fail("passes a second out of range", message);
    }
    if (settings->recordFrames < 1 || settings->recordFrames > 100000) {
        fail("recording frames out of range", message);
    }
    return 0;
}
