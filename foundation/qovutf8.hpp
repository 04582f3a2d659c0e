#ifndef QOVUTF8_HPP
#define QOVUTF8_HPP

// UTF-8 decoding for the text layout and the character sets of the builder: well-formed
// sequences only (the shortest form of a scalar value), so overlong forms, surrogates and
// values past U+10FFFF are refused. What to do with a refused byte is the caller's. The 4.1
// string functions (qovstring4_unicode) keep their own, laxer decoder.

#include <cstddef>
#include <cstdint>

namespace qov
{

// Bytes of the sequence that lead byte b begins: 1 to 4; 0 for a byte that begins none (a
// continuation byte, 0xC0, 0xC1 and 0xF5 to 0xFF).
inline int utf8_sequence_length(unsigned char b)
{
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// Decodes the sequence at s (n >= 1 bytes readable) into *out and returns its length, 1 to 4.
// 0, *out untouched, when s does not begin a well-formed sequence: a byte that leads none, a
// continuation byte missing or cut off by the end, an overlong form, a surrogate or a value
// past U+10FFFF.
inline int utf8_decode(const unsigned char* s, size_t n, uint32_t* out)
{
    const int len = utf8_sequence_length(s[0]);
    if (len == 0 || (size_t)len > n) return 0;
    uint32_t v = len == 1 ? s[0] : s[0] & (0x7Fu >> len);
    for (int k = 1; k < len; k++) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[k] & 0x3Fu);
    }
    static const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < smallest[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *out = v;
    return len;
}

}  // namespace qov

#endif
