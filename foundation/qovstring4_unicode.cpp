/*
 * Converts between a UTF-8 qovstring and a qovarray of code points closed by a 0 entry, and prints
 * the bit patterns of integers to standard output. Decoding grows the array for the worst case,
 * writes in place and trims once; encoding measures the total byte length first, sizes the string
 * once and then writes.
 */
#include "foundation/qovstring4_unicode.hpp"

#include <cstdio>

namespace qov
{

// The decoder writes straight into storage sized for the worst case (one code point per byte,
// plus the final 0) and trims once at the end.
int string_to_uccodepoints(const qovstring& s, qovarray<unsigned int>& codepoints)
{
    // Decoded code points go after the entries already in the array.
    const long old = codepoints.length;
    if (codepoints.resize(old + (long)s.length + 1) != qovarray_success) return 0;
    unsigned int* out = codepoints.data + old;
    long count = 0;
    int ok = 1;
    int remaining = 0;
    unsigned int value = 0;
    for (int i = 0; i <= s.length; i++) {
        const unsigned int b = (s.cstring != nullptr) ? (unsigned char)s.cstring[i] : 0u;
        // Decoding stops at the first 0 byte (a string without a buffer reads as one), which is
        // stored as the closing 0 entry.
        if (b == 0) {
            out[count++] = 0;
            break;
        }
        if (remaining == 0) {
            if (b < 0x80) {
                out[count++] = b;
            } else if ((b & 0xE0) == 0xC0) {
                // A lead byte keeps its payload bits shifted above the continuation bits still
                // expected: C3 A9 gives (0x03 << 6) + 0x29 = 0xE9.
                value = (b & 0x1F) << 6;
                remaining = 1;
            } else if ((b & 0xF0) == 0xE0) {
                value = (b & 0x0F) << 12;
                remaining = 2;
            } else if ((b & 0xF8) == 0xF0) {
                value = (b & 0x07) << 18;
                remaining = 3;
            }
            // else: a stray continuation byte or 0xF8..0xFF, ignored
        } else if ((b & 0xC0) == 0x80) {
            remaining--;
            value += (b & 0x3F) << (6 * remaining);
            if (remaining == 0) out[count++] = value;
        } else {
            ok = 0;  // the broken sequence and this byte are both dropped
            remaining = 0;
        }
    }
    // Trims to the entries written, closing 0 included, so C3 A9 adds two entries, 0xE9 and 0.
    if (codepoints.resize(old + count) != qovarray_success) return 0;
    return ok;
}

int string_to_uccodepoints(const qovstring* s, qovarray<unsigned int>* codepoints)
{
    return string_to_uccodepoints(*s, *codepoints);
}

// Bytes of the UTF-8 form of c: 0 for values above 0x10FFFF, which are skipped.
static int _local_utf8len(unsigned int c)
{
    if (c <= 0x7F) return 1;
    if (c <= 0x7FF) return 2;
    if (c <= 0xFFFF) return 3;
    if (c <= 0x10FFFF) return 4;
    return 0;
}

void uccodepoints_to_string(const qovarray<unsigned int>& codepoints, qovstring& s)
{
    long total = 0;
    long end = 0;
    // Only entries before the first 0 (or the array's end) are measured and encoded; values above
    // 0x10FFFF add no bytes and fall to the default case below.
    while (end < codepoints.length && codepoints[end] != 0) {
        total += _local_utf8len(codepoints[end]);
        end++;
    }
    // The total must fit the string's int length.
    if (total > 0x7FFFFFFEL) return;
    if (s.resize((int)total) != qovstring_success) return;
    char* o = s.cstring;
    for (long i = 0; i < end; i++) {
        const unsigned int c = codepoints[i];
        switch (_local_utf8len(c)) {
        case 1:
            *o++ = (char)c;
            break;
        // Example: 0xE9 becomes 0xC0 | 0x03 = 0xC3 and 0x80 | 0x29 = 0xA9.
        case 2:
            *o++ = (char)(0xC0 | (c >> 6));
            *o++ = (char)(0x80 | (c & 0x3F));
            break;
        case 3:
            *o++ = (char)(0xE0 | (c >> 12));
            *o++ = (char)(0x80 | ((c >> 6) & 0x3F));
            *o++ = (char)(0x80 | (c & 0x3F));
            break;
        case 4:
            *o++ = (char)(0xF0 | (c >> 18));
            *o++ = (char)(0x80 | ((c >> 12) & 0x3F));
            *o++ = (char)(0x80 | ((c >> 6) & 0x3F));
            *o++ = (char)(0x80 | (c & 0x3F));
            break;
        default:
            break;
        }
    }
}

void uccodepoints_to_string(const qovarray<unsigned int>* codepoints, qovstring* s)
{
    uccodepoints_to_string(*codepoints, *s);
}

// Most significant bit first, a space after each of the first three bytes, no newline.
void _intl_print_ui32bits(unsigned int v)
{
    for (int bit = 31; bit >= 0; bit--) {
        std::putchar(((v >> bit) & 1u) ? '1' : '0');
        if (bit > 0 && bit % 8 == 0) std::putchar(' ');
    }
}

void _intl_print_ui8bits(unsigned char v)
{
    for (int bit = 7; bit >= 0; bit--) std::putchar(((v >> bit) & 1u) ? '1' : '0');
}

}  // namespace qov
