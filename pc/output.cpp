// pcPrintf and the sink that all program output goes through.
#include "pc/pc.h"
#include "pc/private/pc_parts.h"
#include "process/background_work.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
pc::OutputSink outputSink; // empty: standard output
}

namespace pc {

void setOutputSink(OutputSink sink) {
    outputSink = std::move(sink);
}

void writeOutput(std::string_view text) {
    if (outputSink) {
        outputSink(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

void resetOutput() {
    std::fflush(stdout);
    outputSink = nullptr;
}

} // namespace pc

int pcPrintf(const char* format, ...) {
    process::settleBackgroundWork();
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        pc::writeOutput(std::string_view(small, static_cast<std::size_t>(length)));
    } else if (length >= 0) {
        std::string large(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(large.data(), large.size(), format, again);
        pc::writeOutput(std::string_view(large.data(), static_cast<std::size_t>(length)));
    }
    va_end(again);
    return length;
}
