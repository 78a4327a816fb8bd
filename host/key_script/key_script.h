// The key script's text: blank-separated tokens naming keys, raw bytes and pauses, and comments
// to the end of a line.
#pragma once

#include "pc/machine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Parses blank-separated tokens; a token starting with "--" starts a comment that runs to the end
// of its line. On failure gives nullopt and sets badToken.
std::optional<pc::KeyScript> parseKeyScript(std::string_view text, std::string& badToken);
// The script's name of a key: a plain byte's (esc, space...) or, extended, the name of the scan
// code that follows a zero (up, f1...); null when it has none.
const char* keyScriptName(std::uint8_t byte, bool extended);
// Parses text and gives it to the keyboard to play; false (nothing set) when it is bad.
bool loadKeyScript(std::string_view text);

} // namespace host
