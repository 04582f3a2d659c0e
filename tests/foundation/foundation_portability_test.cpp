// Bounded copies and formatting into caller buffers, and number scanning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/qovstring4_portability.hpp"

TEST(foundation_portability, StrcpyFillsTheRestWithZeros)
{
    struct Case {
        const char* src;
        int count;
        int want_result;
        std::string want_bytes;  // all `count` bytes of the destination
    };
    // A source that fits reports its length: 3 for "abc", 0 for the empty string. A source of
    // count - 1 or more characters is cut to count - 1 characters and reports 1.
    const Case cases[] = {
        {"abc", 10, 3, std::string("abc\0\0\0\0\0\0\0", 10)},
        {"abc", 3, 1, std::string("ab\0", 3)},
        {"ab", 3, 1, std::string("ab\0", 3)},  // the terminator is not within count - 1
        {"a", 3, 1, std::string("a\0\0", 3)},
        {"", 4, 0, std::string("\0\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        char dst[16];
        std::fill(dst, dst + sizeof(dst), 'X');
        EXPECT_EQ(qov::qovstrcpy_s(dst, c.count, c.src), c.want_result) << c.src << ", " << c.count;
        EXPECT_EQ(std::string(dst, (size_t)c.count), c.want_bytes) << c.src << ", " << c.count;
        // The destination was prefilled with 'X', so any write past count shows up here.
        EXPECT_EQ(dst[c.count], 'X') << "wrote past count";
    }
    char dst[4] = {'X', 'X', 'X', 'X'};
    // A null destination or a zero count returns -2, and a null source returns -1. With count 0,
    // not even a terminator is written.
    EXPECT_EQ(qov::qovstrcpy_s(nullptr, 4, "a"), -2);
    EXPECT_EQ(qov::qovstrcpy_s(dst, 4, nullptr), -1);
    EXPECT_EQ(qov::qovstrcpy_s(dst, 0, "a"), -2);
    EXPECT_EQ(dst[0], 'X');
}

TEST(foundation_portability, SprintfReportsTheFullLengthAndTerminates)
{
    char buf[8];
    std::fill(buf, buf + sizeof(buf), 'X');
    // "abcdef-7" has 8 characters. A size of 5 keeps 4 of them plus the terminator, yet the full
    // length 8 is returned, as snprintf does.
    EXPECT_EQ(qov::qovsprintf_s(buf, 5, "%s-%d", "abcdef", 7), 8);
    EXPECT_EQ(std::string(buf), "abcd");
    EXPECT_EQ(buf[5], 'X');
    EXPECT_EQ(qov::qovsprintf_s(buf, 8, "%d", 42), 2);
    EXPECT_EQ(std::string(buf), "42");

    EXPECT_EQ(qov::qovsprintf_s(nullptr, 8, "%d", 1), -1);
    const char* no_format = nullptr;
    buf[0] = 'X';
    // A null format returns -2 but still leaves an empty string in the buffer.
    EXPECT_EQ(qov::qovsprintf_s(buf, 8, no_format), -2);
    EXPECT_EQ(buf[0], 0);
}

TEST(foundation_portability, StrtonumReadsALeadingNumber)
{
    EXPECT_EQ(qov::qovstrtonum("12.5kg"), 12.5);
    EXPECT_EQ(qov::qovstrtonum("  -0.25"), -0.25);
    EXPECT_EQ(qov::qovstrtonum("1e3"), 1000.0);
    // Text with no leading number gives NaN, including blanks only and a lone sign.
    for (const char* none : {"kg", "", "  \t", "-"}) {
        EXPECT_TRUE(std::isnan(qov::qovstrtonum(none))) << "'" << none << "'";
    }
    EXPECT_TRUE(std::isnan(qov::qovstrtonum(nullptr)));
}
