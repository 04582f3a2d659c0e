#ifndef QOV_TEXT_UTF8_HPP
#define QOV_TEXT_UTF8_HPP

// Internal to the text units: one code point at a time out of UTF-8 bytes.

#include <cstddef>
#include <cstdint>

namespace qov
{
namespace text
{

const uint32_t replacement_character = 0xFFFD;

// The code point starting at text[*pos] (*pos < length); *pos moves past it. A malformed or
// truncated sequence, an overlong form, a surrogate or a value past U+10FFFF gives U+FFFD and
// consumes one byte, so the next valid character is not lost.
inline uint32_t next_code_point(const unsigned char* text, size_t length, size_t* pos)
{
    const size_t p = *pos;
    const unsigned char b0 = text[p];
    if (b0 < 0x80) {
        *pos = p + 1;
        return b0;
    }
    int n = 0;
    uint32_t c = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        *pos = p + 1;
        return replacement_character;
    }
    if (length - p <= (size_t)n) {
        *pos = p + 1;
        return replacement_character;
    }
    for (int k = 1; k <= n; k++) {
        const unsigned char b = text[p + k];
        if ((b & 0xC0) != 0x80) {
            *pos = p + 1;
            return replacement_character;
        }
        c = (c << 6) | (b & 0x3F);
    }
    *pos = p + 1;
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return replacement_character;
    *pos = p + 1 + n;
    return c;
}

}  // namespace text
}  // namespace qov

#endif
