// The strict UTF-8 decoder of the layout and the character sets: every well-formed length at
// its bounds, and each kind of malformed input refused without touching the result.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "foundation/qovutf8.hpp"

namespace
{

struct utf8_case
{
    const char* what;
    const char* bytes;
    size_t n;       // bytes the decoder may read (may cut a sequence short)
    int length;     // 0: refused
    uint32_t code;  // when length > 0
};

const utf8_case cases[] = {
    {"nul", "\x00", 1, 1, 0x0},
    {"ascii", "A", 1, 1, 0x41},
    {"last ascii", "\x7F", 1, 1, 0x7F},
    {"first 2-byte", "\xC2\x80", 2, 2, 0x80},
    {"2-byte", "\xC3\xA9", 2, 2, 0xE9},
    {"last 2-byte", "\xDF\xBF", 2, 2, 0x7FF},
    {"first 3-byte", "\xE0\xA0\x80", 3, 3, 0x800},
    {"3-byte", "\xE2\x82\xAC", 3, 3, 0x20AC},
    {"before the surrogates", "\xED\x9F\xBF", 3, 3, 0xD7FF},
    {"after the surrogates", "\xEE\x80\x80", 3, 3, 0xE000},
    {"last 3-byte", "\xEF\xBF\xBF", 3, 3, 0xFFFF},
    {"first 4-byte", "\xF0\x90\x80\x80", 4, 4, 0x10000},
    {"4-byte", "\xF0\x9F\x98\x80", 4, 4, 0x1F600},
    {"last code point", "\xF4\x8F\xBF\xBF", 4, 4, 0x10FFFF},
    {"followed by more", "\xC3\xA9xyz", 5, 2, 0xE9},
    {"overlong 2-byte nul", "\xC0\x80", 2, 0, 0},
    {"overlong 2-byte", "\xC1\xBF", 2, 0, 0},
    {"overlong 3-byte", "\xE0\x80\x80", 3, 0, 0},
    {"overlong 3-byte, largest", "\xE0\x9F\xBF", 3, 0, 0},
    {"overlong 4-byte", "\xF0\x80\x80\x80", 4, 0, 0},
    {"overlong 4-byte, largest", "\xF0\x8F\xBF\xBF", 4, 0, 0},
    {"first surrogate", "\xED\xA0\x80", 3, 0, 0},
    {"last surrogate", "\xED\xBF\xBF", 3, 0, 0},
    {"past U+10FFFF", "\xF4\x90\x80\x80", 4, 0, 0},
    {"lead 0xF5", "\xF5\x80\x80\x80", 4, 0, 0},
    {"lead 0xF7", "\xF7\xBF\xBF\xBF", 4, 0, 0},
    {"5-byte form", "\xF8\x88\x80\x80\x80", 5, 0, 0},
    {"lead 0xFF", "\xFF", 1, 0, 0},
    {"2-byte cut by the end", "\xC3\xA9", 1, 0, 0},
    {"3-byte cut by the end", "\xE2\x82\xAC", 2, 0, 0},
    {"4-byte cut by the end", "\xF0\x9F\x98\x80", 3, 0, 0},
    {"2-byte without continuation", "\xC3(", 2, 0, 0},
    {"3-byte, second byte not continuation", "\xE2(\xAC", 3, 0, 0},
    {"4-byte, last byte not continuation", "\xF0\x9F\x98(", 4, 0, 0},
    {"stray continuation", "\x80", 1, 0, 0},
    {"stray last continuation", "\xBF\x80", 2, 0, 0},
};

TEST(Utf8Decode, TableOfWellFormedAndMalformedSequences)
{
    for (const utf8_case& t : cases) {
        SCOPED_TRACE(t.what);
        // The bytes sit at the end of a buffer so a read past n would take the guard byte.
        unsigned char buffer[8];
        std::memset(buffer, 0x80, sizeof buffer);
        unsigned char* s = buffer + sizeof buffer - 1 - t.n;
        std::memcpy(s, t.bytes, t.n);
        uint32_t out = 0xABCDEF;
        const int length = qov::utf8_decode(s, t.n, &out);
        EXPECT_EQ(length, t.length);
        EXPECT_EQ(out, t.length > 0 ? t.code : 0xABCDEFu) << "refused input left no value";
    }
}

}  // namespace
