// Splitting and trimming; every splitting case runs on both output containers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qovstring4_class.hpp"
#include "tests/foundation/foundation_testutil.hpp"

using qov::qovstring;
using Fields = std::vector<std::string>;

namespace
{

using foundationtest::from_bytes;

// Copies exactly `length` bytes of each element, so zero bytes inside a field survive and the
// result compares byte for byte with the expected Fields.
Fields fields_of(const std::vector<qovstring>& v)
{
    Fields f;
    for (const qovstring& s : v) f.emplace_back(s.cstring, (size_t)s.length);
    return f;
}

// Same byte-exact copy for qovarray, indexed from 0 to length - 1, so both container results turn
// into the same Fields type and can be compared directly.
Fields fields_of(const qov::qovarray<qovstring>& a)
{
    Fields f;
    for (long i = 0; i < a.length; i++) f.emplace_back(a[i].cstring, (size_t)a[i].length);
    return f;
}

// Runs split_fn on a pre-filled vector and a pre-filled qovarray (both must be emptied first)
// and checks that both give the same fields.
template <typename F>
Fields split_both(F split_fn)
{
    // Both containers start with a "stale" element; a split that appends without clearing first
    // would return "stale" as the first field and fail every case.
    std::vector<qovstring> v{qovstring("stale")};
    qov::qovarray<qovstring> a;
    a.append(qovstring("stale"));
    // split_fn is a generic lambda taking auto*, so the one lambda is instantiated once for
    // std::vector and once for qovarray.
    split_fn(&v);
    split_fn(&a);
    const Fields fv = fields_of(v);
    // EXPECT rather than ASSERT, so the vector result is still returned and checked against the
    // wanted fields even when the two containers disagree.
    EXPECT_EQ(fv, fields_of(a)) << "vector and qovarray forms differ";
    return fv;
}

struct SplitCase {
    std::string text;
    Fields want;
};

}  // namespace

TEST(foundation_split, SplitLines)
{
    // A trailing LF gives an empty last field ("a\n" -> "a", ""), and empty text gives one empty
    // field, unlike split, which gives none; a lone CR stays in the line.
    const SplitCase cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb", {"a\rb"}},
        {"a\n", {"a", ""}},
        {"", {""}},
        {"x\r\r\ny", {"x\r\r", "y"}},
        {"\r\n\n", {"", "", ""}},
        {"a\r", {"a\r"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const SplitCase& c : cases) {
        // from_bytes keeps the zero inside "a\0b\nc", which a plain zero-terminated argument would
        // end at.
        const qovstring text = from_bytes(c.text);
        EXPECT_EQ(split_both([&](auto* out) { qov::splitlines(text, out); }), c.want)
            << "text '" << c.text << "'";
    }
}

TEST(foundation_split, SplitAtByteAndAtStringFollowTheFieldRules)
{
    // Empty fields at the start and between separators are kept, but one trailing empty field is
    // dropped: "a,b," gives "a", "b" and "," gives only "".
    const SplitCase cases[] = {
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},
        {",", {""}},
        {"", {}},
        {"a,b,", {"a", "b"}},
        {"abc", {"abc"}},
        {std::string("a\0,b", 4), {std::string("a\0", 2), "b"}},
    };
    for (const SplitCase& c : cases) {
        const qovstring text = from_bytes(c.text);
        // The byte, plain-string and qovstring separator overloads are all held to the same
        // expected fields for each case.
        EXPECT_EQ(split_both([&](auto* out) { qov::split(text, ',', out); }), c.want)
            << "byte separator, text '" << c.text << "'";
        EXPECT_EQ(split_both([&](auto* out) { qov::split(text, ",", out); }), c.want)
            << "string separator, text '" << c.text << "'";
        EXPECT_EQ(split_both([&](auto* out) { qov::split(text, qovstring(","), out); }), c.want);
    }
}

TEST(foundation_split, SplitAtLongerSeparators)
{
    struct Case {
        std::string text;
        const char* sep;
        Fields want;
    };
    // Matches do not overlap: in "a:::b" the first "::" starts at index 1, leaving ":b" as the
    // second field; with an empty separator even empty text yields one field, unlike "," on empty
    // text.
    const Case cases[] = {
        {"a::b::", "::", {"a", "b"}},
        {"::a", "::", {"", "a"}},
        {"a:b", "::", {"a:b"}},
        {"a:::b", "::", {"a", ":b"}},
        {"aaab", "aab", {"aaab"}},  // the separator overlaps a dropped candidate: not found
        {"xaabyaab", "aab", {"x", "y"}},
        {"a,b,", "", {"a,b,"}},  // empty separator: the whole text
        {"", "", {""}},
    };
    for (const Case& c : cases) {
        const qovstring text = from_bytes(c.text);
        EXPECT_EQ(split_both([&](auto* out) { qov::split(text, c.sep, out); }), c.want)
            << "text '" << c.text << "' at '" << c.sep << "'";
    }
}

TEST(foundation_split, NullArgumentsDoNothing)
{
    const qovstring text("a,b");
    std::vector<qovstring> v{qovstring("keep")};
    // The casts pick one overload each; a bare nullptr would match several. The split with a null
    // separator must leave the prior "keep" in place, so nothing is cleared before that check.
    qov::split(text, (const char*)nullptr, &v);
    EXPECT_EQ(fields_of(v), Fields{"keep"});
    // These calls pass only if they return without touching the null output.
    qov::split(text, ',', (std::vector<qovstring>*)nullptr);
    qov::splitlines(text, (qov::qovarray<qovstring>*)nullptr);
    qov::splitwhitespace(text, (std::vector<qovstring>*)nullptr);
    qov::stripwhitespace(nullptr);
    qov::stripallwhitespace(nullptr);
}

TEST(foundation_split, SplitWhitespace)
{
    // Runs of space, tab, LF, CR, VT, FF and 0 bytes collapse into one break, and no empty fields
    // come from either end.
    const SplitCase cases[] = {
        {"  a\tb  ", {"a", "b"}},
        {"", {}},
        {" \t\n\r\v\f", {}},
        {"one", {"one"}},
        {std::string("a\0b c\0", 6), {"a", "b", "c"}},  // 0 bytes separate words too
        {"x\xA0y", {"x\xA0y"}},                         // bytes above 127 are no white space
    };
    for (const SplitCase& c : cases) {
        const qovstring text = from_bytes(c.text);
        EXPECT_EQ(split_both([&](auto* out) { qov::splitwhitespace(text, out); }), c.want)
            << "text '" << c.text << "'";
    }
}

TEST(foundation_split, StripWhitespace)
{
    // Only the two ends are trimmed and inner spaces stay; unlike splitwhitespace, a 0 byte here
    // counts as text and is kept.
    const SplitCase cases[] = {
        {" \t x y \r\n", {"x y"}},
        {"   ", {""}},
        {"", {""}},
        {"x", {"x"}},
        {std::string(" a\0 ", 4), {std::string("a\0", 2)}},  // 0 is no white space
    };
    for (const SplitCase& c : cases) {
        qovstring s = from_bytes(c.text);
        qov::stripwhitespace(&s);
        EXPECT_EQ(std::string(s.cstring, (size_t)s.length), c.want[0]) << "'" << c.text << "'";
        // After trimming, the byte at the new length must be the terminator.
        EXPECT_EQ(s.cstring[s.length], 0);
    }
    // stripallwhitespace removes white space inside the text too, while 0 bytes are still kept.
    const SplitCase all[] = {
        {" a b\tc\n", {"abc"}},
        {" \n", {""}},
        {std::string("a\0 b", 4), {std::string("a\0b", 3)}},
    };
    for (const SplitCase& c : all) {
        qovstring s = from_bytes(c.text);
        qov::stripallwhitespace(&s);
        EXPECT_EQ(std::string(s.cstring, (size_t)s.length), c.want[0]) << "'" << c.text << "'";
        EXPECT_EQ(s.cstring[s.length], 0);
    }
}
