// Kerning against its readers: HarfBuzz shaping two characters for a face whose GPOS kerns,
// FreeType's FT_Get_Kerning for a face with only a kern table.

#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"
#include "tests/atlas/atlastest_facts.hpp"
#include "tests/builder/builder_fixture.hpp"
#include "tests/builder/ft_direct.hpp"
#include "tests/builder/variable_fixture.hpp"

namespace qov
{
namespace testing_builder
{
namespace
{

using pair_map = std::map<std::pair<uint32_t, uint32_t>, int32_t>;

// The kerning of typeface t, checked sorted, without zeros or duplicates.
pair_map pairs_of(const atlas::atlas& a, int32_t t)
{
    pair_map m;
    const std::vector<atlas::kern_pair> kerning = atlastest::all_kerning(a);
    for (size_t i = 0; i < kerning.size(); i++) {
        const atlas::kern_pair& k = kerning[i];
        EXPECT_NE(k.amount64, 0);
        if (i > 0) {
            const atlas::kern_pair& p = kerning[i - 1];
            EXPECT_TRUE(p.typeface < k.typeface ||
                        (p.typeface == k.typeface &&
                         (p.left < k.left || (p.left == k.left && p.right < k.right))))
                << "pair " << i << " out of order";
        }
        if (k.typeface == t) m[{k.left, k.right}] = k.amount64;
    }
    return m;
}

// HarfBuzz shaping "ab" as a user would, with and without kerning: the pen change at b.
class hb_direct
{
  public:
    hb_direct(const char* path, int em64)
    {
        blob = hb_blob_create_from_file(path);
        face = hb_face_create(blob, 0);
        font = hb_font_create(face);
        hb_font_set_scale(font, em64, em64);
    }
    ~hb_direct()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    int32_t kerning(uint32_t a, uint32_t b) const
    {
        return pen_at_b(a, b, true) - pen_at_b(a, b, false);
    }
    // The pen's advance over c shaped alone.
    int32_t advance(uint32_t c) const
    {
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf32(buf, &c, 1, 0, 1);
        hb_buffer_guess_segment_properties(buf);
        hb_shape(font, buf, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        const int32_t a = n == 1 ? pos[0].x_advance : 0;
        hb_buffer_destroy(buf);
        return a;
    }
    // An instance of a variable font: "wght=600" as HarfBuzz reads it, or a named instance.
    bool vary(const char* variations)
    {
        hb_variation_t v;
        if (!hb_variation_from_string(variations, -1, &v)) return false;
        hb_font_set_variations(font, &v, 1);
        return true;
    }
    void set_named_instance(unsigned instance) { hb_font_set_var_named_instance(font, instance); }

  private:
    int32_t pen_at_b(uint32_t a, uint32_t b, bool kern) const
    {
        hb_buffer_t* buf = hb_buffer_create();
        const uint32_t text[2] = {a, b};
        hb_buffer_add_utf32(buf, text, 2, 0, 2);
        hb_buffer_guess_segment_properties(buf);
        hb_feature_t f = {HB_TAG('k', 'e', 'r', 'n'), kern ? 1u : 0u, 0, (unsigned)-1};
        hb_shape(font, buf, &f, 1);
        unsigned n = 0;
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        const int32_t pen = n == 2 ? pos[0].x_advance + pos[1].x_offset : 0;
        hb_buffer_destroy(buf);
        return pen;
    }
    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
};

bool has_table(const char* path, const char* tag)
{
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_t* table = hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    const bool has = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return has;
}

atlas::atlas build_with(atlas::build_options o, const char* charset)
{
    atlas::charset_add_named(charset, &o.codepoints);
    atlas::charset_normalize(&o.codepoints);
    atlas::atlas a;
    atlas::build_report r;
    EXPECT_EQ(atlas::build(o, &a, &r), atlas::status::ok);
    EXPECT_EQ(r.kerning_pairs, (long)atlastest::all_kerning(a).size());
    return a;
}

// Every pair whose left is one of a few letters that kern, right over Latin-1, as HarfBuzz
// shapes it: pairs that must be there, and none that must not.
void check_left_letters(const pair_map& pairs, const hb_direct& hb)
{
    for (uint32_t l : {0x41u, 0x46u, 0x4Cu, 0x54u, 0x56u, 0x57u, 0x59u, 0x66u, 0x72u, 0xC0u, 0xDDu})
        for (uint32_t r = 0x20; r <= 0xFF; r++) {
            if (r >= 0x7F && r < 0xA0) continue;
            const auto it = pairs.find({l, r});
            EXPECT_EQ(it == pairs.end() ? 0 : it->second, hb.kerning(l, r)) << l << " " << r;
        }
}

TEST(Kerning, GposPairsEqualHarfBuzzShapingThePair)
{
    // DejaVu Sans has a kern table as well; its GPOS kern feature wins, as in HarfBuzz.
    ASSERT_TRUE(has_table(sans().c_str(), "GPOS"));
    struct size_case
    {
        int size_pt, px;
    };
    for (const size_case sc : {size_case{15, 0}, size_case{15, 37}}) {
        atlas::build_options o = four_faces("ascii");
        o.size = sc.px > 0 ? qov::atlas::size_from_pixels(sc.px)
                           : qov::atlas::size_from_points(sc.size_pt);
        o.mode = atlas::glyph_mode::mono;
        const atlas::atlas a = build_with(std::move(o), "latin1");
        for (int t = 0; t < 4; t++) {
            const char* path = t == 0 ? sans().c_str() : t == 1 ? sans_bold().c_str()
                               : t == 2 ? sans_oblique().c_str() : sans_bold_oblique().c_str();
            SCOPED_TRACE(std::string(path) + " px " + std::to_string(sc.px));
            const pair_map pairs = pairs_of(a, t);
            const hb_direct hb(path, a.em64);
            // The known pairs first, then every pair that starts with a letter that kerns.
            for (const char* p : {"AV", "To", "LT", "VA", "Ty", "Yo", "AT"}) {
                const int32_t want = hb.kerning((unsigned char)p[0], (unsigned char)p[1]);
                EXPECT_LT(want, 0) << p << ": a pair DejaVu kerns closer";
                const auto it = pairs.find({(unsigned char)p[0], (unsigned char)p[1]});
                ASSERT_NE(it, pairs.end()) << p;
                EXPECT_EQ(it->second, want) << p;
            }
            check_left_letters(pairs, hb);
        }
    }
}

TEST(Kerning, GposOnlyFaceEqualsHarfBuzz)
{
    // Face 0 of this collection kerns through GPOS and has no kern table at all.
    const std::string path = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    ASSERT_FALSE(has_table(path.c_str(), "kern"));
    atlas::build_options o;
    o.faces[0].path = path.c_str();
    const atlas::atlas a = build_with(std::move(o), "latin1");
    EXPECT_GT(atlastest::all_kerning(a).size(), 100u);
    const hb_direct hb(path.c_str(), a.em64);
    const pair_map pairs = pairs_of(a, 0);
    for (const char* p : {"AV", "To", "LT"}) {
        const auto it = pairs.find({(unsigned char)p[0], (unsigned char)p[1]});
        EXPECT_EQ(it == pairs.end() ? 0 : it->second,
                  hb.kerning((unsigned char)p[0], (unsigned char)p[1]))
            << p;
    }
    check_left_letters(pairs, hb);
}

TEST(Kerning, VariableInstancesKernAndAdvanceAsHarfBuzzAtTheirCoordinates)
{
    atlas::build_options o = inter_options("ascii");
    o.mode = atlas::glyph_mode::sdf;  // advances unhinted, as HarfBuzz gives them
    o.spread = 2;
    // 44 pixels: 2816 in 26.6, Inter's em in font units, so neither library rounds a scaled
    // advance and each gives the font's own numbers.
    o.size = atlas::size_from_pixels(44);
    const atlas::atlas a = build_with(std::move(o), "latin1");
    const atlas::resolved* facts = a.facts.get();
    ASSERT_NE(facts, nullptr);
    std::map<std::string, int32_t> by_instance;  // "AV" of each instance
    for (const inter_instance& i : inter_instances) {
        SCOPED_TRACE(i.variation);
        hb_direct hb(inter().c_str(), a.em64);
        if (i.named != nullptr) {
            const int n = hb_instance_named(inter().c_str(), i.named);
            ASSERT_GE(n, 0);
            hb.set_named_instance((unsigned)n);
        } else {
            ASSERT_TRUE(hb.vary(i.variation));
        }
        for (uint32_t c = 0x21; c < 0x7F; c++) {
            const atlas::resolved_glyph* g = facts->find(i.typeface, c);
            ASSERT_NE(g, nullptr) << c;
            EXPECT_EQ(g->advance64, hb.advance(c)) << c;
        }
        const pair_map pairs = pairs_of(a, i.typeface);
        // Pairs of letters only: Inter's contextual alternates swap some glyphs when shaped
        // in pairs (a hyphen after a capital), which an atlas of nominal glyphs does not follow.
        for (const char* p : {"AV", "To", "LT", "VA", "Ty", "Yo", "AT", "Wa", "Fe", "rv"}) {
            const int32_t want = hb.kerning((unsigned char)p[0], (unsigned char)p[1]);
            const auto it = pairs.find({(unsigned char)p[0], (unsigned char)p[1]});
            ASSERT_NE(it, pairs.end()) << p;
            EXPECT_EQ(it->second, want) << p;
        }
        by_instance[i.variation] = pairs.at({'A', 'V'});
    }
    // The weights kern apart: the pairs were measured at each instance, not at the default.
    EXPECT_NE(by_instance["Regular"], by_instance["bold"]);
}

TEST(Kerning, KernTablePairsEqualFreeTypesKerning)
{
    const std::string path = kern_table_only_font();
    ASSERT_FALSE(has_table(path.c_str(), "GPOS"));
    ASSERT_TRUE(has_table(path.c_str(), "kern"));
    for (int px : {0, 29}) {
        SCOPED_TRACE(px);
        atlas::build_options o;
        o.faces[0].path = path.c_str();
        o.size = px > 0 ? qov::atlas::size_from_pixels(px) : qov::atlas::size_from_points(15);
        const atlas::atlas a = build_with(std::move(o), "latin1");
        const pair_map pairs = pairs_of(a, 0);
        ft_direct ft(path.c_str(), 0, 15, px, 8);
        qovarray<uint32_t> set;
        atlas::charset_add_named("latin1", &set);
        pair_map want;
        for (long i = 0; i < set.length; i++)
            for (long j = 0; j < set.length; j++) {
                FT_Vector v;
                FT_Get_Kerning(ft.ft(), FT_Get_Char_Index(ft.ft(), set[i]),
                               FT_Get_Char_Index(ft.ft(), set[j]), FT_KERNING_UNFITTED, &v);
                if (v.x != 0) want[{set[i], set[j]}] = (int32_t)v.x;
            }
        EXPECT_GT(want.size(), 100u);
        EXPECT_TRUE(pairs == want) << pairs.size() << " pairs, FreeType has " << want.size();
        for (const char* p : {"AV", "To", "LT"})
            EXPECT_TRUE(pairs.count({(unsigned char)p[0], (unsigned char)p[1]})) << p;
    }
    std::remove(path.c_str());
}

TEST(Kerning, NoneWhenTurnedOffOrWithoutTables)
{
    atlas::build_options o = four_faces("ascii");
    o.kerning = false;
    EXPECT_EQ(atlastest::all_kerning(build_with(std::move(o), "ascii")).size(), 0u);
    // DejaVu Sans Mono has neither a kern table nor a GPOS kern feature.
    atlas::build_options mono;
    const std::string path = dejavu("DejaVuSansMono.ttf");
    mono.faces[0].path = path.c_str();
    EXPECT_EQ(atlastest::all_kerning(build_with(std::move(mono), "latin1")).size(), 0u);
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
