// qovstring: storage, indexing, comparison, editing and search, with attention to 0 bytes
// inside the length, which length-based and plain-string-based operations see differently.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/qovstring4_class.hpp"
#include "tests/foundation/foundation_testutil.hpp"

using qov::qovstring;

namespace
{

using foundationtest::bytes;
using foundationtest::from_bytes;

// The buffer holds exactly length + 1 bytes ending in 0 (checked by ASan for the size).
void expect_terminated(const qovstring& s)
{
    // ASSERT_NE only leaves this helper on failure, which still skips the dereference below when
    // the buffer is null.
    ASSERT_NE(s.cstring, nullptr);
    EXPECT_EQ(s.cstring[s.length], 0);
}

}  // namespace

TEST(foundation_string, ResizePadsWithZerosThatEqualityIgnores)
{
    qovstring s("ab");
    // resize(5) on "ab" pads with three 0 bytes, yet == still holds against "ab" because equality
    // stops at the first zero.
    ASSERT_EQ(s.resize(5), qov::qovstring_success);
    EXPECT_EQ(s.length, 5);
    EXPECT_EQ(bytes(s), std::string("ab\0\0\0", 5));
    expect_terminated(s);
    EXPECT_TRUE(s == "ab");
    EXPECT_TRUE(s == qovstring("ab"));
    // shrinktofit brings length back from 5 to 2, to the first zero, dropping the padding.
    s.shrinktofit();
    EXPECT_EQ(s.length, 2);
    EXPECT_EQ(bytes(s), "ab");
    ASSERT_EQ(s.resize(1), qov::qovstring_success);
    EXPECT_EQ(bytes(s), "a");
    expect_terminated(s);
    s.clear();
    EXPECT_EQ(s.length, 0);
    expect_terminated(s);
}

TEST(foundation_string, OutOfRangeIndexYieldsTheSpareByte)
{
    qovstring s("abc");
    // Index 3 of "abc" equals length and is out of range, so it yields the spare byte, reset to 0
    // by the non-const form.
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s.at(1), 'b');
    s.nullchar = 'x';
    const qovstring& cs = s;
    EXPECT_EQ(cs[-1], 'x');  // the const form leaves the spare byte alone
    EXPECT_EQ(cs.at(4), 'x');
    EXPECT_EQ(s[-1], 0);  // the non-const form resets it first
    // Out-of-range writes, at either end, go to the spare byte rather than the buffer, so the text
    // stays "abc".
    s[4] = 'Z';
    s.at(-7) = 'Z';
    EXPECT_EQ(bytes(s), "abc");
    expect_terminated(s);
}

TEST(foundation_string, CopiesKeepZerosMovesLeaveNoBuffer)
{
    qovstring a = from_bytes(std::string("a\0b", 3));
    // A copy keeps all three bytes of "a\0b", including the zero, in a buffer of its own; copy
    // assignment does the same.
    qovstring b(a);
    EXPECT_EQ(bytes(b), std::string("a\0b", 3));
    EXPECT_NE(b.cstring, a.cstring);
    qovstring c("zz");
    c = a;
    EXPECT_EQ(bytes(c), std::string("a\0b", 3));

    a.nullchar = 'q';
    char* storage = a.cstring;
    // A move hands over the buffer pointer and the spare byte, and leaves the source with a null
    // buffer, length 0 and spare byte 0.
    qovstring d(std::move(a));
    EXPECT_EQ(d.cstring, storage);
    EXPECT_EQ(d.nullchar, 'q');
    EXPECT_EQ(a.cstring, nullptr);
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(a.nullchar, 0);

    // A moved-from string can be read, compared, appended to and assigned.
    EXPECT_EQ(a[0], 0);
    EXPECT_TRUE(a == "");
    // Copying a string with a null buffer still gives a terminated empty buffer.
    qovstring e(a);
    EXPECT_EQ(e.length, 0);
    expect_terminated(e);
    a.append("xy");
    EXPECT_EQ(bytes(a), "xy");
    qovstring f;
    f = std::move(d);
    EXPECT_EQ(f.cstring, storage);
    EXPECT_EQ(d.cstring, nullptr);
    d = "back";
    EXPECT_EQ(bytes(d), "back");
}

TEST(foundation_string, AssignmentFromItsOwnBytes)
{
    qovstring s("abcdef");
    // The source points into s's own buffer, yet the result is "cdef", so the bytes are read
    // before the old buffer is replaced.
    s = s.cstring + 2;
    EXPECT_EQ(bytes(s), "cdef");
    // Writing the substring into s itself clamps the end: 100 becomes 3 on "cdef", leaving "def".
    s.substring(1, 100, &s);
    EXPECT_EQ(bytes(s), "def");
    // Inserting s into itself at 1 uses its old value: "d" + "def" + "ef" gives "ddefef".
    s.insert(1, s);
    EXPECT_EQ(bytes(s), "ddefef");
    qovstring* alias = &s;
    s = *alias;
    EXPECT_EQ(bytes(s), "ddefef");
}

TEST(foundation_string, OrderIsUnsignedAndLengthBased)
{
    struct Case {
        std::string a, b;
        bool less, greater;
    };
    // Bytes compare as unsigned, so "\x80" (128) sorts after "a" (97), and order runs over the
    // full length, zeros included.
    const Case cases[] = {
        {"abc", "abd", true, false},
        {"ab", "abc", true, false},
        {"abc", "abc", false, false},
        {"\x80", "a", false, true},
        {"", "a", true, false},
        {std::string("ab", 2), std::string("ab\0x", 4), true, false},  // zeros count here
    };
    for (const Case& c : cases) {
        const qovstring a = from_bytes(c.a), b = from_bytes(c.b);
        EXPECT_EQ(a < b, c.less) << c.a << " < " << c.b;
        EXPECT_EQ(a > b, c.greater) << c.a << " > " << c.b;
        EXPECT_EQ(b < a, c.greater);
    }
    EXPECT_TRUE(qovstring("abc") < "abd");
    EXPECT_TRUE(qovstring("b") > "a");
    // Equality stops at the first zero, so "ab\0x" and "ab\0y" are equal even though they differ
    // in their last byte.
    EXPECT_TRUE(from_bytes(std::string("ab\0x", 4)) == from_bytes(std::string("ab\0y", 4)));
}

TEST(foundation_string, PlainStringOperationsCutAtTheFirstZero)
{
    const std::string zb("a\0b", 3);
    struct Case {
        const char* what;
        std::string got, want;
    };
    // Each result starts from text with a zero inside its length, and the wanted bytes end at that
    // zero, as the cases below show.
    qovstring appended = from_bytes(zb);
    appended.append("c");
    qovstring removed = from_bytes(std::string("xa\0b", 4));
    removed.remove(0);
    qovstring inserted("12");
    inserted.insert(1, from_bytes(zb));
    const qovstring summed = from_bytes(zb) + "c";
    qovstring zeros;
    // setall(0, 3) keeps its three 0 bytes in length, yet equals "" because equality stops at the
    // first zero.
    zeros.setall(0, 3);
    const Case cases[] = {
        {"append", bytes(appended), "a"},
        {"remove", bytes(removed), "a"},
        {"insert of a string holding 0", bytes(inserted), "1a"},
        {"operator+", bytes(summed), "ac"},
        {"setall 0", bytes(zeros), std::string(3, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_TRUE(zeros == "");
}

TEST(foundation_string, EditingOperations)
{
    qovstring s("abc");
    s.insert(1, "XY");
    EXPECT_EQ(bytes(s), "aXYbc");
    // Insertion is allowed at index length (5 here) but is ignored at 6 and at -1.
    s.insert(6, "no");
    s.insert(-1, "no");
    EXPECT_EQ(bytes(s), "aXYbc");
    s.insert(5, qovstring("!"));
    EXPECT_EQ(bytes(s), "aXYbc!");
    // The second argument acts as an exclusive end: remove(1, 3) on "aXYbc!" drops only indices 1
    // and 2.
    s.remove(1, 3);
    EXPECT_EQ(bytes(s), "abc!");
    // An end before the start, an empty range and an index past the end all leave the text
    // unchanged; remove(3) then drops the one byte at index 3.
    s.remove(3, 1);
    s.remove(-5, 0);
    s.remove(4);
    EXPECT_EQ(bytes(s), "abc!");
    s.remove(3);
    EXPECT_EQ(bytes(s), "abc");
    // The range -10 to 10 is clamped to the whole text.
    s.remove(-10, 10);
    EXPECT_EQ(s.length, 0);
    expect_terminated(s);

    qovstring t("ab");
    t.append('c');
    // Appending a 0 byte is ignored, so the result after 'd' is "abcd".
    t.append((char)0);
    t.append(qovstring("d"));
    EXPECT_EQ(bytes(t), "abcd");
    // operator+ builds a new string; t is still "abcd" afterwards.
    EXPECT_EQ(bytes(t + 'e'), "abcde");
    EXPECT_EQ(bytes(t + qovstring("xy")), "abcdxy");
    EXPECT_EQ(bytes(t), "abcd");

    qovstring sub("abcdef");
    qovstring out("old");
    sub.substring(2, 100, &out);
    EXPECT_EQ(bytes(out), "cdef");
    // substring also takes an exclusive end, with the start clamped: -4 becomes 0, giving "ab".
    sub.substring(-4, 2, &out);
    EXPECT_EQ(bytes(out), "ab");
    sub.substring(4, 4, &out);
    EXPECT_EQ(out.length, 0);
    expect_terminated(out);
    // Zero bytes inside the copied range are kept.
    from_bytes(std::string("a\0bc", 4)).substring(0, 3, &out);
    EXPECT_EQ(bytes(out), std::string("a\0b", 3));

    qovstring x;
    x.setall('x', 4);
    EXPECT_EQ(bytes(x), "xxxx");
    // A negative count gives an empty string.
    x.setall('x', -2);
    EXPECT_EQ(x.length, 0);
}

TEST(foundation_string, FindTable)
{
    struct Case {
        std::string hay;
        const char* needle;
        int start;
        bool casesensitive;
        int want;
    };
    // A negative start is clamped to 0, and an empty needle returns its start clamped to 0 through
    // length.
    const Case cases[] = {
        {"hello", "lo", 0, true, 3},
        {"hello", "LO", 0, false, 3},
        {"hello", "LO", 0, true, -1},
        {"hello", "lo", 4, true, -1},
        {"hello", "lo", -9, true, 3},
        {"hello", "hello!", 0, true, -1},
        {"aaab", "aab", 0, true, -1},  // the scan does not go back into a dropped candidate
        {"abab", "ab", 1, true, 2},
        {"xaaby", "aab", 0, true, 1},
        {std::string("a\0b", 3), "b", 0, true, 2},  // searches all `length` bytes
        {"hello", "", 2, true, 2},                  // empty needle: start, clamped
        {"hello", "", -3, true, 0},
        {"hello", "", 99, true, 5},
        {"", "", 0, true, 0},
        {"", "a", 0, true, -1},
    };
    for (const Case& c : cases) {
        const qovstring hay = from_bytes(c.hay);
        EXPECT_EQ(hay.find(c.needle, c.start, c.casesensitive), c.want)
            << "'" << c.needle << "' in '" << c.hay << "' from " << c.start;
        // The qovstring needle overload is held to the same results as the plain-string one.
        EXPECT_EQ(hay.find(qovstring(c.needle), c.start, c.casesensitive), c.want);
    }
    const qovstring hello("hello");
    EXPECT_EQ(hello.find('L', 0, false), 2);
    EXPECT_EQ(hello.find('L', 0, true), -1);
    EXPECT_EQ(hello.find('l', 3, true), 3);
    EXPECT_EQ(hello.find('o', -2, true), 4);
    EXPECT_EQ(hello.find('h', 5, true), -1);
    // A null needle acts like an empty one and returns the start, 1.
    EXPECT_EQ(hello.find((const char*)nullptr, 1, true), 1);
    // A char search for 0 finds the embedded zero at index 1.
    EXPECT_EQ(from_bytes(std::string("a\0b", 3)).find((char)0, 0, true), 1);
}

TEST(foundation_string, CaseMappingIsAsciiOnly)
{
    // Only ASCII letters change: @ [ ` { sit just outside A-Z and a-z and stay, as do the bytes
    // above 127.
    qovstring s = from_bytes("aZ\xC4\xE4@[`{09");
    s.toupper();
    EXPECT_EQ(bytes(s), "AZ\xC4\xE4@[`{09");
    s.tolower();
    EXPECT_EQ(bytes(s), "az\xC4\xE4@[`{09");
    EXPECT_TRUE(qov::qovstrneq("HeLLo", "hello", false));
    EXPECT_FALSE(qov::qovstrneq("HeLLo", "hello", true));
    EXPECT_FALSE(qov::qovstrneq("\xC4", "\xE4", false));
    // A null pointer equals "" and another null, while a mere prefix match ("a" against "ab") is
    // not enough.
    EXPECT_TRUE(qov::qovstrneq(nullptr, "", true));
    EXPECT_TRUE(qov::qovstrneq(nullptr, nullptr, true));
    EXPECT_FALSE(qov::qovstrneq("a", "ab", true));
}

TEST(foundation_string, SprintfCutsToSizeMinusOne)
{
    qovstring s("old");
    // The return is 0 even when the output is cut: "123456-x" with size 5 keeps 5 - 1 = 4 bytes.
    EXPECT_EQ(s.sprintf(5, "%d-%s", 123456, "x"), 0);
    EXPECT_EQ(bytes(s), "1234");
    EXPECT_EQ(s.sprintf(64, "%d-%s", 12, "x"), 0);
    EXPECT_EQ(bytes(s), "12-x");
    s.sprintf(0, "%s", "anything");
    EXPECT_EQ(s.length, 0);
    expect_terminated(s);
}

TEST(foundation_string, NumbersFromText)
{
    struct Case {
        const char* text;
        bool valid;
        double value;  // NaN: no number
    };
    // NaN marks "no number", and since NaN never compares equal, the loop checks it with isnan
    // instead.
    const double none = std::nan("");
    // Leading white space is skipped and trailing text ignored: "12.5kg" gives 12.5, while text
    // with no digits is invalid and gives NaN.
    const Case cases[] = {
        {"12.5kg", true, 12.5}, {"  -3", true, -3.0}, {"\t1e3 x", true, 1000.0},
        {"kg", false, none},    {"", false, none},    {" \t\r\n ", false, none},
    };
    for (const Case& c : cases) {
        const qovstring s(c.text);
        EXPECT_EQ(s.isvalidnumber(), c.valid) << "'" << c.text << "'";
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(s.strtonum())) << "'" << c.text << "'";
        else
            EXPECT_EQ(s.strtonum(), c.value) << "'" << c.text << "'";
    }
}
