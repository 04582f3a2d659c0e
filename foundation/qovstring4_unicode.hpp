#ifndef QOVSTRING4_UNICODE_HPP
#define QOVSTRING4_UNICODE_HPP

// UTF-8 text in a qovstring to and from code points in a qovarray<unsigned int>.

#include "foundation/qovarray.hpp"
#include "foundation/qovstring4_class.hpp"

namespace qov
{

// Appends the code points of the text, then one element 0 (the image of the terminating NUL;
// an embedded 0 byte ends the decoding there). Lenient: overlong forms, surrogates and values
// up to 0x1FFFFF are accepted; truncated sequences at the end, stray continuation bytes and
// bytes 0xF8..0xFF are dropped silently. Returns 1, or 0 when a multi-byte sequence was broken
// by a byte that is no continuation byte (that sequence and the byte are dropped) or when the
// array could not grow (it keeps what it had).
int string_to_uccodepoints(const qovstring& s, qovarray<unsigned int>& codepoints);
int string_to_uccodepoints(const qovstring* s, qovarray<unsigned int>* codepoints);

// The string becomes the UTF-8 encoding of the code points before the first element 0; values
// above 0x10FFFF are skipped. The string is unchanged when its buffer cannot be had.
void uccodepoints_to_string(const qovarray<unsigned int>& codepoints, qovstring& s);
void uccodepoints_to_string(const qovarray<unsigned int>* codepoints, qovstring* s);

// Debug printers: the value in binary on standard output, most significant bit first, no line
// end; the 32-bit form in four groups of eight separated by a space.
void _intl_print_ui32bits(unsigned int v);
void _intl_print_ui8bits(unsigned char v);

}  // namespace qov

#endif
