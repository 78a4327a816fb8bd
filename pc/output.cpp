// pcPrintf and the sink that all program output goes through.
#include "pc/pc.h"
#include "pc/private/pc_parts.h"
#include "process/background_work.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
pc::OutputSink outputSink; // empty: standard output
constexpr std::size_t KEPT_LINE_BYTES = 256;
std::string currentLine; // the line being printed, up to its last KEPT_LINE_BYTES
std::string lastLine;

// Text may arrive in pieces, so currentLine carries an unfinished line over to the next call: "ab"
// and then "c\nd" leave "abc" in lastLine and "d" in currentLine.
void keepLines(std::string_view text) {
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
        currentLine.append(text.substr(0, end));
        // After the swap currentLine holds the previous last line, which the clear below discards.
        lastLine.swap(currentLine);
        currentLine.clear();
        text.remove_prefix(end + 1);
    }
    currentLine.append(text);
    // Trimming drops the front, so a 300-byte line loses its first 44 bytes.
    if (currentLine.size() > KEPT_LINE_BYTES) {
        currentLine.erase(0, currentLine.size() - KEPT_LINE_BYTES);
    }
    if (lastLine.size() > KEPT_LINE_BYTES) {
        lastLine.erase(0, lastLine.size() - KEPT_LINE_BYTES);
    }
}
} // namespace

namespace pc {

void setOutputSink(OutputSink sink) {
    outputSink = std::move(sink);
}

// The view points into lastLine, so it holds only until the next finished line or reset.
std::string_view lastOutputLine() {
    return lastLine;
}

void writeOutput(std::string_view text) {
    // Kept before the sink runs, so a sink that asks for lastOutputLine finds this text counted.
    keepLines(text);
    if (outputSink) {
        outputSink(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

void resetOutput() {
    std::fflush(stdout);
    outputSink = nullptr;
    currentLine.clear();
    lastLine.clear();
}

} // namespace pc

int pcPrintf(const char* format, ...) {
    process::settleBackgroundWork();
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args; formatting a second time needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // length leaves out the closing zero: 511 bytes still fit in small, 512 take the second pass.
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
