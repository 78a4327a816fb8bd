// Lines on standard error after the program's own end, for a user who cannot tell from the
// program's message what to do next.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

// The line after a bad option, of the program's or the host's.
constexpr char HELP_HINT[] = "ripplex: ripplex --help lists the options, keys and settings";

// After a bad option: where the options are told. After a request the machine's memory
// refused: the memory it had and the RIPPLEX_MEMORY that would fit. Empty when neither.
std::string exitHints(std::string_view lastLine, std::uint64_t memoryBytes,
                      std::uint64_t neededBytes, bool hostRefused);

// The hints for the machine as the program left it, on out.
void printExitHints(std::FILE* out);

} // namespace host
