/*
 * Converts Unicode text to code page 437 in two steps: UTF-8 bytes are decoded to a code point,
 * which is then taken as ASCII or looked up in the table of the upper half. The table is searched
 * from character to byte, so the order of its entries is what gives the byte values. Nothing is
 * kept between calls: a character cut off at the end has to be passed again, whole.
 */
#include "host/display/keymap_cp437.h"

#include <cstdint>

namespace {

// The upper half of code page 437, bytes 128 to 255, as Unicode.
constexpr char16_t upperHalf[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç',      u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä',
    u'Å', u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û',      u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥',
    u'₧', u'ƒ', u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ',      u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼',
    u'¡', u'«', u'»', u'░', u'▒', u'▓', u'│', u'┤',      u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗',
    u'╝', u'╜', u'╛', u'┐', u'└', u'┴', u'┬', u'├',      u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩',
    u'╦', u'╠', u'═', u'╬', u'╧', u'╨', u'╤', u'╥',      u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘',
    u'┌', u'█', u'▄', u'▌', u'▐', u'▀', u'α', u'ß',      u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ',
    u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩', u'≡',      u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈',
    u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

} // namespace

namespace host {

int cp437FromCodePoint(char32_t codePoint) {
    if (codePoint >= 32 && codePoint <= 126) {
        return static_cast<int>(codePoint);
    }
    for (int i = 0; i < 128; ++i) {
        // The position is the byte less 128: é stands at index 2 and gives 130.
        if (upperHalf[i] == codePoint) {
            return 128 + i;
        }
    }
    return -1;
}

std::size_t decodeUtf8(std::string_view text, char32_t& codePoint) {
    if (text.empty()) {
        return 0;
    }
    // Where char is signed, a lead byte such as 0xE2 would be negative without the cast and pass
    // for ASCII.
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(0);
    std::size_t length;
    char32_t value;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        codePoint = 0xFFFD;
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            return 0; // the rest has not arrived yet
        }
        // Only the lead byte is given up, so the byte that broke the sequence is tried next as a
        // start of its own.
        if ((byte(i) & 0xC0) != 0x80) {
            codePoint = 0xFFFD;
            return 1;
        }
        // Six bits a byte: E2 82 AC gives 2, then 0x82, then 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    static constexpr char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        codePoint = 0xFFFD;
        return 1;
    }
    codePoint = value;
    return length;
}

std::string cp437FromUtf8(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        char32_t codePoint = 0;
        std::size_t length = decodeUtf8(text, codePoint);
        // Zero must end the loop: removing no bytes would repeat it for ever.
        if (length == 0) {
            break; // a cut-off character at the end
        }
        int byte = cp437FromCodePoint(codePoint);
        if (byte >= 0) {
            bytes += static_cast<char>(byte);
        }
        text.remove_prefix(length);
    }
    return bytes;
}

} // namespace host
