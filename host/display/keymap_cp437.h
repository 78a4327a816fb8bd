// Characters as the DOS console gives them: bytes of code page 437.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The code page 437 byte of a Unicode character, or -1 when the code page has none. ASCII
// characters from 32 to 126 are their own bytes; control characters have none here.
int cp437FromCodePoint(char32_t codePoint);

// Decodes one UTF-8 character from the front of text. Gives the number of bytes it takes, or
// 0 when text holds only the beginning of one; a malformed byte counts as one byte and sets
// codePoint to U+FFFD.
std::size_t decodeUtf8(std::string_view text, char32_t& codePoint);

// UTF-8 text as code page 437 bytes; characters the code page lacks are left out.
std::string cp437FromUtf8(std::string_view text);

} // namespace host
