/*
 * Escapes byte by byte without decoding UTF-8, so a two-byte é becomes \xc3\xa9; quoting cuts the
 * text before escaping it, so no escape is split.
 */
#include "host/terminal_text.h"

namespace host {

std::string escapeForTerminal(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            escaped += "\\x";
            escaped += hex[byte >> 4];
            escaped += hex[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string quoteForTerminal(std::string_view text) {
    if (text.size() <= QUOTED_BYTES) {
        return '"' + escapeForTerminal(text) + '"';
    }
    // The limit counts input bytes: 64 control bytes still print as 256 characters, and the total
    // given is the unescaped length.
    return '"' + escapeForTerminal(text.substr(0, QUOTED_BYTES)) + "\"... (" +
           std::to_string(text.size()) + " bytes)";
}

} // namespace host
