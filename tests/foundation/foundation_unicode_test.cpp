// UTF-8 to code points and back: the lenient decoder's accepted, dropped and broken inputs,
// the encoder's byte patterns, and round trips.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/qovstring4_unicode.hpp"
#include "tests/foundation/foundation_testutil.hpp"

using qov::qovstring;
using CodePoints = std::vector<unsigned int>;

namespace
{

using foundationtest::from_bytes;

// Wraps the decoder for the tables: the bytes become a qovstring, the code points come back as a
// vector, and the status goes out through result so each case can check it separately.
CodePoints decode(const std::string& text, int* result)
{
    const qovstring s = from_bytes(text);
    qov::qovarray<unsigned int> cps;
    *result = qov::string_to_uccodepoints(s, cps);
    // This check is non-fatal, so a decoder that leaves spare capacity still has its code points
    // compared.
    EXPECT_EQ(cps.capacity, cps.length) << "decoded array keeps spare capacity";
    // The length counts the 0 that the decoder appends, which is why every expected list ends in
    // 0.
    return CodePoints(cps.data, cps.data + cps.length);
}

std::string encode(const CodePoints& cps)
{
    qov::qovarray<unsigned int> a;
    for (unsigned int c : cps) a.append(c);
    // The target starts non-empty so the table shows that the encoder replaces what it held:
    // "empty array" expects "", not the old text.
    qovstring s("previous contents");
    qov::uccodepoints_to_string(a, s);
    // A 0 byte must follow the encoded bytes, but the copy's size comes from length, not from that
    // byte.
    EXPECT_EQ(s.cstring[s.length], 0);
    return std::string(s.cstring, (size_t)s.length);
}

}  // namespace

// Every case gives status 1 except those where a lead byte is followed by a byte that cannot
// continue it; those give 0, and decoding still goes on. For example, "\xC3" "A" drops both bytes,
// leaving {0}. A sequence cut short by the end of the text still gives 1.
TEST(foundation_unicode, DecoderTable)
{
    struct Case {
        const char* what;
        std::string bytes;
        CodePoints want;
        int result;
    };
    const Case cases[] = {
        {"empty", "", {0}, 1},
        {"one of each length", "A\xC3\xA9\xE2\x82\xAC\xF0\x90\x80\x80",
         {0x41, 0xE9, 0x20AC, 0x10000, 0}, 1},
        {"broken two-byte sequence eats the ASCII byte", "\xC3" "A", {0}, 0},
        {"broken sequence, decoding goes on", "\xE2\x82Z\xC3\xA9", {0xE9, 0}, 0},
        {"lead byte breaks a sequence and is lost", "\xC3\xC3\xA9!", {'!', 0}, 0},
        {"truncated at the end", "ab\xE2\x82", {'a', 'b', 0}, 1},
        {"stray continuation byte", "a\x80" "b", {'a', 'b', 0}, 1},
        {"byte 0xFF", "a\xFF" "b", {'a', 'b', 0}, 1},
        {"byte 0xF8", "\xF8" "c", {'c', 0}, 1},
        {"surrogate accepted", "\xED\xA0\x80", {0xD800, 0}, 1},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0x110000, 0}, 1},
        {"largest four-byte value", "\xF7\xBF\xBF\xBF", {0x1FFFFF, 0}, 1},
        {"overlong NUL", "\xC0\x80x", {0, 'x', 0}, 1},
        {"overlong 'A'", "\xC1\x81", {0x41, 0}, 1},
        {"embedded 0 byte ends the text", std::string("ab\0c", 4), {'a', 'b', 0}, 1},
        {"0 byte inside a sequence", std::string("\xE2\x82\0x", 4), {0}, 1},
    };
    for (const Case& c : cases) {
        // The value -7 is neither 0 nor 1, so a result left unwritten fails the check.
        int result = -7;
        EXPECT_EQ(decode(c.bytes, &result), c.want) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST(foundation_unicode, DecoderAppendsToWhatTheArrayHolds)
{
    qov::qovarray<unsigned int> cps;
    cps.append(7);
    const qovstring s("hi");
    // The pointer form adds 'h', 'i' and the end mark after the 7 already held, rather than
    // clearing the array.
    EXPECT_EQ(qov::string_to_uccodepoints(&s, &cps), 1);
    EXPECT_EQ(CodePoints(cps.data, cps.data + cps.length), (CodePoints{7, 'h', 'i', 0}));
}

// 0x20AC needs 14 bits, so it takes three bytes: 1110 0010, 10 000010, 10 101100, that is E2 82
// AC. The encoder skips values above 0x10FFFF and stops at the first 0 or at the array's end;
// "boundaries" has no end mark.
TEST(foundation_unicode, EncoderTable)
{
    struct Case {
        const char* what;
        CodePoints cps;
        std::string want;
    };
    const Case cases[] = {
        {"empty array", {}, ""},
        {"only the end mark", {0}, ""},
        {"one of each length", {0x41, 0xE9, 0x20AC, 0x10000, 0},
         "A\xC3\xA9\xE2\x82\xAC\xF0\x90\x80\x80"},
        {"boundaries", {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10FFFF},
         "\x7F" "\xC2\x80" "\xDF\xBF" "\xE0\xA0\x80" "\xEF\xBF\xBF" "\xF4\x8F\xBF\xBF"},
        {"surrogate", {0xD800}, "\xED\xA0\x80"},
        {"above U+10FFFF skipped", {0x110000, 0x41}, "A"},
        {"stops at the first 0", {0x41, 0, 0x42}, "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.cps), c.want) << c.what;

    // The array is built in a lambda so that the pointer form of the encoder gets a const source.
    const qov::qovarray<unsigned int> one = [] {
        qov::qovarray<unsigned int> a;
        a.append(0x20AC);
        return a;
    }();
    qovstring s;
    qov::uccodepoints_to_string(&one, &s);
    EXPECT_EQ(std::string(s.cstring, (size_t)s.length), "\xE2\x82\xAC");
}

// The fixed seed draws the same texts on every run. Every range starts at 1, so no 0 falls inside
// a text, where the encoder would stop; the single 0 pushed last is the end mark that the decoder
// returns.
TEST(foundation_unicode, RandomCodePointsRoundTrip)
{
    std::mt19937 gen(77u);
    // Draw from every length class, surrogates included, so each pattern is exercised.
    std::uniform_int_distribution<unsigned int> ranges[] = {
        std::uniform_int_distribution<unsigned int>(1, 0x7F),
        std::uniform_int_distribution<unsigned int>(0x80, 0x7FF),
        std::uniform_int_distribution<unsigned int>(0x800, 0xFFFF),
        std::uniform_int_distribution<unsigned int>(0x10000, 0x10FFFF),
    };
    std::uniform_int_distribution<int> which(0, 3);
    for (int round = 0; round < 50; round++) {
        CodePoints cps;
        const int n = (round == 0) ? 7000 : round * 13;  // one text beyond the parallel threshold
        for (int i = 0; i < n; i++) cps.push_back(ranges[which(gen)](gen));
        cps.push_back(0);
        int result = 0;
        EXPECT_EQ(decode(encode(cps), &result), cps) << "round " << round;
        EXPECT_EQ(result, 1);
    }
}

// The 32-bit printer writes four space-separated groups of eight bits, highest first, with nothing
// after the last group; 0x80F0000F gives the first four groups, and the 8-bit printer's 00000101
// follows directly.
TEST(foundation_unicode, BitPrinters)
{
    testing::internal::CaptureStdout();
    qov::_intl_print_ui32bits(0x80F0000Fu);
    qov::_intl_print_ui8bits(0x05);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "10000000 11110000 00000000 00001111"
              "00000101");
}
