/*
 * Turns the state the program ended in into advice on what to do next. printExitHints gathers the
 * last output line and the machine's memory figures, and exitHints builds the text from its
 * arguments. The option hint and the memory hint are tested separately, so one run can get both;
 * with neither, the string is empty and nothing is written.
 */
#include "host/exit_hints.h"

#include "host/settings.h"
#include "pc/machine.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// For a bad option of two dashes near a setting's (--fulscreen): "; did you mean --fullscreen?".
std::string nearOption(std::string_view lastLine) {
    constexpr std::string_view BAD = " (Bad option).";
    if (!lastLine.starts_with("--") || !endsWith(lastLine, BAD)) {
        return "";
    }
    // The length cannot fall below zero: BAD starts with a space, so it cannot overlap the two
    // dashes. "--fulscreen=1 (Bad option)." leaves "fulscreen=1" here, and the cut at '=' leaves
    // "fulscreen".
    std::string name(lastLine.substr(2, lastLine.size() - 2 - BAD.size()));
    name = name.substr(0, name.find('='));
    if (name.size() > host::MAX_NEAR_NAME) {
        return "";
    }
    // Setting names are spelled with underscores, so the typed dashes must go before the lookup;
    // they come back below for the suggestion.
    std::replace(name.begin(), name.end(), '-', '_');
    // A setting's own name was the program's on purpose (after "--").
    const host::SettingEntry* nearest = host::nearestSetting(name);
    if (nearest == nullptr || nearest->name == name) {
        return "";
    }
    std::string option = "--" + std::string(nearest->name);
    std::replace(option.begin(), option.end(), '_', '-');
    return "; did you mean " + option + "?";
}

} // namespace

namespace host {

std::string exitHints(std::string_view lastLine, std::uint64_t memoryBytes,
                      std::uint64_t neededBytes, bool hostRefused) {
    std::string hints;
    // The program's messages for a bad option (and for an option's missing value).
    static constexpr std::string_view OPTION_MESSAGES[] = {
        "-grid (No numbers).", "-checker (No number).", "-wave (No number).",
        "-frames (No number)."};
    if (endsWith(lastLine, " (Bad option).") ||
        std::find(std::begin(OPTION_MESSAGES), std::end(OPTION_MESSAGES), lastLine) !=
            std::end(OPTION_MESSAGES)) {
        hints += HELP_HINT + nearOption(lastLine) + "\n";
    }
    if (neededBytes > memoryBytes) {
        // Rounded up, so that the suggested size is enough: 17 MiB and one byte gives 18. The
        // memory the machine had is rounded down instead.
        const std::uint64_t neededMiB = (neededBytes + MIB - 1) / MIB;
        hints += "ripplex: the emulated machine had " + std::to_string(memoryBytes / MIB) +
                 " MiB; the program asked for " + std::to_string(neededMiB) + " MiB in all";
        hints += neededMiB <= pc::MAX_MEMORY_MIB
                     ? ": RIPPLEX_MEMORY=" + std::to_string(neededMiB) + " gives it that\n"
                     : ", more than the largest RIPPLEX_MEMORY (" +
                           std::to_string(pc::MAX_MEMORY_MIB) + ")\n";
    } else if (hostRefused) {
        hints += "ripplex: the system's memory limit (ulimit -v or -d, or a memory cgroup's) left "
                 "too little for this run\n";
    }
    return hints;
}

void printExitHints(std::FILE* out) {
    const pc::MemoryShortfall& shortfall = pc::memoryShortfall();
    // Zero stands for no refused request and can never exceed the memory size, so it skips the
    // memory hint. With 12 MiB in use and 6 MiB refused, the need is 18 MiB.
    const std::uint64_t needed =
        shortfall.refusedBytes == 0 ? 0 : shortfall.inUseAtLast + shortfall.refusedBytes;
    const std::string hints =
        exitHints(pc::lastOutputLine(), pc::memorySize(), needed, shortfall.hostRefused);
    std::fputs(hints.c_str(), out);
    std::fflush(out);
}

} // namespace host
