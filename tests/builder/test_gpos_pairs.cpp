// The GPOS pair walk against damaged tables: counts and repeated offsets that would make it loop
// or grow its list far beyond the glyphs wanted, and the real table of DejaVu Sans.

#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "font/builder/gpos_pairs.hpp"
#include "tests/builder/builder_fixture.hpp"

namespace qov
{
namespace testing_builder
{
namespace
{

using bytes = std::vector<unsigned char>;
using atlas::glyph_pair;

void put16(bytes* b, uint32_t v)
{
    b->push_back((unsigned char)(v >> 8));
    b->push_back((unsigned char)v);
}

// A pair-positioning subtable by classes: the coverage lists `covered` (format 1), every glyph
// is in first class 0, and glyphs of the second-class ranges (first, last pairs, format 2) are
// in class 1, which kerns by -50.
bytes class_subtable(const std::vector<uint16_t>& covered, const std::vector<uint16_t>& ranges)
{
    bytes s;
    const uint32_t coverage = 20, class1 = coverage + 4 + 2 * (uint32_t)covered.size();
    const uint32_t class2 = class1 + 4;
    for (uint32_t v : {2u, coverage, 4u, 0u, class1, class2, 1u, 2u, 0u, 0xFFCEu}) put16(&s, v);
    put16(&s, 1);
    put16(&s, (uint32_t)covered.size());
    for (uint16_t g : covered) put16(&s, g);
    for (uint32_t v : {2u, 0u}) put16(&s, v);
    put16(&s, 2);
    put16(&s, (uint32_t)ranges.size() / 2);
    for (size_t k = 0; k + 1 < ranges.size(); k += 2)
        for (uint32_t v : {(uint32_t)ranges[k], (uint32_t)ranges[k + 1], 1u}) put16(&s, v);
    return s;
}

// A pair-positioning subtable by glyph: `first` kerns with each of `seconds` by -50.
bytes glyph_subtable(uint16_t first, const std::vector<uint16_t>& seconds)
{
    bytes s;
    for (uint32_t v : {1u, 12u, 4u, 0u, 1u, 18u, 1u, 1u, (uint32_t)first}) put16(&s, v);
    put16(&s, (uint32_t)seconds.size());
    for (uint16_t g : seconds) {
        put16(&s, g);
        put16(&s, 0xFFCE);
    }
    return s;
}

// A GPOS table whose lookup list names one pair lookup `lookups` times, and whose lookup names
// `subtable` `subtables` times.
bytes gpos_of(const bytes& subtable, int lookups, int subtables)
{
    bytes t;
    for (uint32_t v : {1u, 0u, 0u, 0u, 10u}) put16(&t, v);
    put16(&t, (uint32_t)lookups);
    for (int k = 0; k < lookups; k++) put16(&t, 2 + 2 * (uint32_t)lookups);
    for (uint32_t v : {2u, 0u, (uint32_t)subtables}) put16(&t, v);
    for (int k = 0; k < subtables; k++) put16(&t, 6 + 2 * (uint32_t)subtables);
    t.insert(t.end(), subtable.begin(), subtable.end());
    return t;
}

std::vector<uint16_t> repeated(uint16_t g, int times) { return std::vector<uint16_t>(times, g); }

std::vector<uint16_t> glyphs_1_to_8() { return {1, 2, 3, 4, 5, 6, 7, 8}; }

struct walk_case
{
    const char* name;
    bytes gpos;
    size_t lookups;   // lookup indices 0 .. lookups - 1 are walked
    size_t glyphs;    // the face's glyph count; glyphs 1-8 are wanted
    bool listed;      // false: the table is refused as malformed
    size_t pairs;     // when listed
};

TEST(GposPairs, DamagedTablesStayWithinTheGlyphCount)
{
    const bytes eight_by_eight = class_subtable(glyphs_1_to_8(), {1, 8});
    const walk_case cases[] = {
        {"one subtable named 3000 times", gpos_of(eight_by_eight, 1, 3000), 1, 64, true, 64},
        {"one lookup named 3000 times", gpos_of(eight_by_eight, 3000, 1), 3000, 64, true, 64},
        {"coverage repeating a glyph 4000 times",
         gpos_of(class_subtable(repeated(1, 4000), {1, 8}), 1, 1), 1, 4096, true, 8},
        {"coverage naming more glyphs than the face has",
         gpos_of(class_subtable(repeated(1, 65), {1, 8}), 1, 1), 1, 64, false, 0},
        {"class ranges naming more glyphs than the face has",
         gpos_of(class_subtable({1}, {0, 63, 0, 63}), 1, 1), 1, 64, false, 0},
        {"pair set longer than the face's glyph count",
         gpos_of(glyph_subtable(1, repeated(2, 65)), 1, 1), 1, 64, false, 0},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned> lookups;
        for (unsigned k = 0; k < c.lookups; k++) lookups.push_back(k);
        std::vector<bool> wanted(c.glyphs, false);
        for (uint16_t g : glyphs_1_to_8()) wanted[g] = true;
        std::vector<glyph_pair> pairs;
        const bool listed =
            atlas::gpos_listed_pairs(c.gpos.data(), c.gpos.size(), lookups, wanted, &pairs);
        EXPECT_EQ(listed, c.listed);
        if (!listed || !c.listed) continue;
        EXPECT_EQ(pairs.size(), c.pairs);
        // Never more room than a few times the pairs 8 wanted glyphs can make.
        EXPECT_LE(pairs.capacity(), 4u * 64u);
    }
}

TEST(GposPairs, RealTableListsEveryPairHarfBuzzKerns)
{
    hb_blob_t* blob = hb_blob_create_from_file(sans().c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_set_t* set = hb_set_create();
    const hb_tag_t features[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG_NONE};
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GPOS, nullptr, nullptr, features, set);
    std::vector<unsigned> lookups;
    for (hb_codepoint_t l = HB_SET_VALUE_INVALID; hb_set_next(set, &l);) lookups.push_back(l);
    hb_font_t* font = hb_font_create(face);
    std::vector<bool> wanted(hb_face_get_glyph_count(face), false);
    std::vector<hb_codepoint_t> glyph_of(128, 0);
    for (uint32_t c = 0x20; c < 0x7F; c++)
        if (hb_font_get_nominal_glyph(font, c, &glyph_of[c])) wanted[glyph_of[c]] = true;
    hb_blob_t* table = hb_face_reference_table(face, HB_OT_TAG_GPOS);
    unsigned size = 0;
    const char* data = hb_blob_get_data(table, &size);
    std::vector<glyph_pair> pairs;
    EXPECT_TRUE(atlas::gpos_listed_pairs((const unsigned char*)data, size, lookups, wanted,
                                         &pairs));
    // Pairs HarfBuzz kerns when shaping them alone.
    for (const char* p : {"AV", "To", "LT", "VA", "Ty", "Yo", "AT"}) {
        const glyph_pair want{glyph_of[(unsigned char)p[0]], glyph_of[(unsigned char)p[1]]};
        EXPECT_TRUE(std::binary_search(pairs.begin(), pairs.end(), want)) << p;
    }
    hb_blob_destroy(table);
    hb_font_destroy(font);
    hb_set_destroy(set);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
