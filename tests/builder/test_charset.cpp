// Character sets: U+ range lists, named sets, combining them, and the code points of a text.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "font/builder/charset.hpp"

namespace qov
{
namespace
{

std::vector<uint32_t> values(const qovarray<uint32_t>& a)
{
    return std::vector<uint32_t>(a.data, a.data + a.length);
}

struct ranges_case
{
    const char* list;
    bool good;
    std::vector<uint32_t> expected;  // good: the set; bad: empty
    int bad_offset;                  // bad: where the offending item starts
    bool surrogate = false;          // bad: because the item begins or ends at a surrogate
};

TEST(Charset, RangeLists)
{
    const ranges_case cases[] = {
        {"U+0041", true, {0x41}, 0},
        {"U+0041-U+0043", true, {0x41, 0x42, 0x43}, 0},
        {"u+2026,U+41", true, {0x2026, 0x41}, 0},
        {"U+10FFFF", true, {0x10FFFF}, 0},
        {"U+0043-U+0043,U+0000", true, {0x43, 0}, 0},
        {"U+0041-U+0042,U+0061-U+0062", true, {0x41, 0x42, 0x61, 0x62}, 0},
        {"", false, {}, 0},
        {"U+", false, {}, 0},
        {"0041", false, {}, 0},
        {"U+110000", false, {}, 0},
        {"U+0043-U+0041", false, {}, 0},
        {"U+0041,", false, {}, 7},
        {"U+0041,,U+0042", false, {}, 7},
        {"U+0041-", false, {}, 0},
        {"U+0041-0042", false, {}, 0},
        {"U+0041 ", false, {}, 0},
        {"U+0041,U+00G1", false, {}, 7},
        {"U+1234567", false, {}, 0},
        {"U+0041;U+0042", false, {}, 0},
        // Surrogates are no characters: named, they are refused; spanned, left out.
        {"U+D800", false, {}, 0, true},
        {"U+0041,U+DFFF", false, {}, 7, true},
        {"U+0041-U+D900", false, {}, 0, true},
        {"U+D7FF-U+E000", true, {0xD7FF, 0xE000}, 0},
    };
    for (const ranges_case& c : cases) {
        SCOPED_TRACE(c.list);
        qovarray<uint32_t> set;
        set.append(7);  // already in the set: kept either way
        const char* bad = nullptr;
        bool surrogate = !c.surrogate;
        EXPECT_EQ(atlas::charset_add_ranges(c.list, &set, &bad, &surrogate), c.good);
        EXPECT_EQ(surrogate, c.surrogate);
        std::vector<uint32_t> want = {7};
        want.insert(want.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(values(set), want);
        if (!c.good) {
            EXPECT_EQ(bad, c.list + c.bad_offset);
        }
    }
}

TEST(Charset, NamedSetsAndCombining)
{
    struct named
    {
        const char* name;
        long size;
        uint32_t first, last;
    };
    const named cases[] = {
        {"ascii", 95, 0x20, 0x7E},      {"latin1", 95 + 96, 0x20, 0xFF},
        {"latin", 95 + 432, 0x20, 0x24F}, {"greek", 95 + 144, 0x20, 0x3FF},
        {"cyrillic", 95 + 256, 0x20, 0x4FF}, {"hebrew", 95 + 112, 0x20, 0x5FF},
        // The grid maker's five ranges, upper bounds excluded: 256 + 256 + 143 + 143 + 15.
        {"classic", 813, 0, 1438},
    };
    for (const named& c : cases) {
        SCOPED_TRACE(c.name);
        qovarray<uint32_t> set;
        ASSERT_TRUE(atlas::charset_add_named(c.name, &set));
        atlas::charset_normalize(&set);
        EXPECT_EQ(set.length, c.size);
        EXPECT_EQ(set[0], c.first);
        EXPECT_EQ(set[set.length - 1], c.last);
    }
    qovarray<uint32_t> set;
    EXPECT_FALSE(atlas::charset_add_named("Latin", &set));
    EXPECT_FALSE(atlas::charset_add_named("", &set));
    EXPECT_EQ(set.length, 0);

    // Sets overlap: the union keeps each code point once, sorted.
    ASSERT_TRUE(atlas::charset_add_named("greek", &set));
    ASSERT_TRUE(atlas::charset_add_named("ascii", &set));
    ASSERT_TRUE(atlas::charset_add_ranges("U+0391,U+2026,U+0041-U+0042", &set, nullptr));
    atlas::charset_normalize(&set);
    EXPECT_EQ(set.length, 95 + 144 + 1);
    for (long i = 1; i < set.length; i++) ASSERT_LT(set[i - 1], set[i]);
    EXPECT_EQ(set[set.length - 1], 0x2026u);
}

TEST(Charset, TextFileCodePoints)
{
    const std::string path = ::testing::TempDir() + "charset_text.txt";
    // BOM, ASCII, 2-, 3- and 4-byte sequences, CR LF line ends, repeats, a stray byte.
    const char text[] = "\xEF\xBB\xBF" "ba\r\n\xC3\xA9\xE2\x80\xA6\n\xF0\x9F\x98\x80 a\xFF" "b";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text, 1, sizeof text - 1, f);
    std::fclose(f);
    qovarray<uint32_t> set;
    atlas::utf8_damage damage;
    ASSERT_EQ(atlas::charset_add_textfile(path.c_str(), &set, &damage), atlas::status::ok);
    atlas::charset_normalize(&set);
    EXPECT_EQ(values(set), (std::vector<uint32_t>{0x20, 'a', 'b', 0xE9, 0x2026, 0x1F600}));
    EXPECT_EQ(damage.bytes, 1);  // the stray byte, counted from the file's start (BOM too)
    EXPECT_EQ(damage.first_offset, (long)sizeof text - 3);
    std::remove(path.c_str());
    EXPECT_EQ(atlas::charset_add_textfile(path.c_str(), &set), atlas::status::cannot_open);
}

TEST(Charset, TextFileSequenceAcrossReadBuffers)
{
    // A long text whose multi-byte characters straddle every buffer boundary.
    const std::string path = ::testing::TempDir() + "charset_long.txt";
    std::string text;
    for (int i = 0; i < 70000; i++) text += (i % 3 == 0) ? "\xD0\x96" : "x";
    text += "\xE2\x82\xAC";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    qovarray<uint32_t> set;
    atlas::utf8_damage damage;
    ASSERT_EQ(atlas::charset_add_textfile(path.c_str(), &set, &damage), atlas::status::ok);
    atlas::charset_normalize(&set);
    EXPECT_EQ(values(set), (std::vector<uint32_t>{'x', 0x416, 0x20AC}));
    EXPECT_EQ(damage.bytes, 0);  // no sequence cut at a buffer boundary counts as damage
    std::remove(path.c_str());
}

}  // namespace
}  // namespace qov
