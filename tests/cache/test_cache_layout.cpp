// A glyph cache against a baked atlas of the same options and characters: the same glyphs,
// kerning and rendered text to the byte, found one at a time or prefetched; its snapshot is an
// atlas like any other.

#include <cstdio>

#include "font/atlas/atlas_file.hpp"
#include "tests/cache/cache_fixture.hpp"

namespace qov
{
namespace
{

using namespace testing_cache;

struct same_case
{
    const char* name;
    const std::string* font;
    atlas::glyph_mode mode;
    int32_t px;
    float size_px;        // 0: the atlas's own size; else scaled (sampled rendering)
    const char* variation;
    const char* text;
    const std::string* fallback = nullptr;
};

// Kerning pairs (AV, To, LT, Yo, Wa), a character no face has (U+E000: the missing-glyph box),
// tabs and line ends; CJK beside Latin in a face holding both.
const char* const latin = "AVATAR To LT Yo Wa.\tfig?\nKerning: \xEE\x80\x80 AVAV";
const char* const mixed = "\xE4\xB8\xAD\xE6\x96\x87 and Latin, \xE6\xBC\xA2\xE5\xAD\x97 AV "
                          "\xE3\x81\x8B\xE3\x81\xAA Te\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";

// Colour: emoji from a bitmap strike resized to the size; text white with aa coverage in
// alpha; text with emoji DejaVu Sans lacks, from a fallback face.
const char* const emoji_only = "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89\xE2\x9D\xA4";
const char* const with_emoji = "Lift-off \xF0\x9F\x9A\x80 AV \xF0\x9F\xA7\xA1 To";

const std::string& emoji()
{
    static const std::string p = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    return p;
}

// DejaVu Sans with only its kern table: pairs from FreeType rather than HarfBuzz.
const std::string& kern_table_only()
{
    static const std::string p = testing_builder::kern_table_only_font();
    return p;
}

const same_case same_cases[] = {
    {"aa", &sans(), atlas::glyph_mode::aa, 24, 0, nullptr, latin},
    {"aa_scaled", &sans(), atlas::glyph_mode::aa, 24, 37, nullptr, latin},
    {"mono", &sans(), atlas::glyph_mode::mono, 17, 0, nullptr, latin},
    {"sdf", &sans(), atlas::glyph_mode::sdf, 32, 0, nullptr, latin},
    {"msdf_scaled", &sans(), atlas::glyph_mode::msdf, 32, 50, nullptr, latin},
    {"mtsdf", &sans(), atlas::glyph_mode::mtsdf, 24, 0, nullptr, latin},
    {"kern_table", &kern_table_only(), atlas::glyph_mode::aa, 24, 0, nullptr, latin},
    {"cjk_aa", &wqy(), atlas::glyph_mode::aa, 32, 0, nullptr, mixed},
    {"variable_bold", &inter(), atlas::glyph_mode::aa, 20, 0, "wght=700", latin},
    {"color_emoji", &emoji(), atlas::glyph_mode::color, 32, 0, nullptr, emoji_only},
    {"color_text_scaled", &sans(), atlas::glyph_mode::color, 32, 45, nullptr, latin},
    {"color_fallback", &sans(), atlas::glyph_mode::color, 32, 0, nullptr, with_emoji, &emoji()},
    {"color_fallback_scaled", &sans(), atlas::glyph_mode::color, 32, 45, nullptr, with_emoji,
     &emoji()},
};

void PrintTo(const same_case& c, std::ostream* os) { *os << c.name; }

class CachedLikeBaked : public ::testing::TestWithParam<same_case>
{
};

// Every glyph of text in face 0 of the cache equals the baked atlas's record but for its place,
// and its pixels equal the baked ones.
void expect_baked_glyphs(atlas::glyph_cache& cache, const atlas::atlas& baked,
                         const std::string& text)
{
    const atlas::resolved& facts = *baked.facts.get();
    const qovarray<uint32_t> codes = code_points(text);
    for (long i = 0; i < codes.size(); i++) {
        const uint32_t code = codes[i];
        const atlas::resolved_glyph* want = facts.find(0, code);
        atlas::resolved_glyph got;
        ASSERT_EQ(cache.find(0, code, &got), atlas::status::ok);
        ASSERT_EQ(got.rendered, want != nullptr && want->rendered) << "U+" << std::hex << code;
        if (!got.rendered) continue;
        EXPECT_EQ(got.xbearing, want->xbearing);
        EXPECT_EQ(got.ybearing, want->ybearing);
        EXPECT_EQ(got.width, want->width);
        EXPECT_EQ(got.height, want->height);
        EXPECT_EQ(got.advance64, want->advance64);
        ASSERT_EQ(got.box.w, want->box.w);
        ASSERT_EQ(got.box.h, want->box.h);
        if (got.width == 0) continue;  // no ink: its box is never drawn
        EXPECT_EQ(pixels_of(cache.texture_page(), got.box), pixels_of(baked.pages[0], want->box))
            << "U+" << std::hex << code;
    }
    const atlas::resolved& shared = cache.facts();
    EXPECT_EQ(shared.space_width, facts.space_width);
    EXPECT_EQ(shared.faces[0].ascender64, facts.faces[0].ascender64);
    EXPECT_EQ(shared.faces[0].lineheight64, facts.faces[0].lineheight64);
    EXPECT_STREQ(shared.faces[0].style, facts.faces[0].style);
}

// The glyphs equal the baked ones, and both draw the text identically, the cache both when it
// meets the glyphs and pairs and when it has them.
TEST_P(CachedLikeBaked, SameGlyphsSameImage)
{
    const same_case& c = GetParam();
    atlas::cache_options o = cache_of(*c.font, c.mode, c.px);
    o.faces[0].variation = c.variation;
    if (c.fallback != nullptr) o.fallbacks[0].path = c.fallback->c_str();
    atlas::glyph_cache cache;
    ASSERT_EQ(cache.open(o), atlas::status::ok);
    atlas::atlas baked;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(baked_options(o, c.text), &baked, &report), atlas::status::ok);
    expect_baked_glyphs(cache, baked, c.text);

    text::layout_options lo;
    lo.size_px = c.size_px;
    const drawn from_cache = draw(cache, c.text, lo);
    const drawn from_baked = draw(baked, c.text, lo);
    ASSERT_EQ(from_cache.status, atlas::status::ok);
    ASSERT_EQ(from_baked.status, atlas::status::ok);
    EXPECT_EQ(from_cache.width, from_baked.width);
    EXPECT_EQ(from_cache.height, from_baked.height);
    EXPECT_TRUE(from_cache.rgba == from_baked.rgba);
    // Again, from glyphs and kerning the cache holds now.
    EXPECT_TRUE(draw(cache, c.text, lo).rgba == from_baked.rgba);
}

INSTANTIATE_TEST_SUITE_P(Modes, CachedLikeBaked, ::testing::ValuesIn(same_cases),
                         [](const ::testing::TestParamInfo<same_case>& i) {
                             return std::string(i.param.name);
                         });

// Four faces: a bold layout draws bold glyphs (regular's where bold lacks one), kerned as the
// bold face kerns, like the baked atlas; a prefetched cache draws what a found one draws.
TEST(CachedFaces, BoldLayoutAndPrefetchLikeBaked)
{
    const std::string text = "AVA Typewriter, LTA \xE2\x80\x94 Wo\xC3\xBF \xE2\x84\x96";
    atlas::cache_options o = cache_of(sans(), atlas::glyph_mode::aa, 21);
    o.faces[1].path = testing_builder::sans_bold().c_str();
    o.faces[2].path = testing_builder::sans_oblique().c_str();
    atlas::atlas baked;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(baked_options(o, text), &baked, &report), atlas::status::ok);
    for (int32_t face : {0, 1, 2, 3}) {
        text::layout_options lo;
        lo.typeface = face;
        atlas::glyph_cache found, fetched;
        ASSERT_EQ(found.open(o), atlas::status::ok);
        ASSERT_EQ(fetched.open(o), atlas::status::ok);
        ASSERT_EQ(fetched.prefetch(text.data(), text.size(), face), atlas::status::ok);
        const atlas::page before = fetched.texture_page();
        const drawn want = draw(baked, text, lo);
        const drawn one = draw(found, text, lo);
        const drawn all = draw(fetched, text, lo);
        ASSERT_EQ(want.status, atlas::status::ok);
        EXPECT_TRUE(one.rgba == want.rgba) << "face " << face;
        EXPECT_TRUE(all.rgba == want.rgba) << "face " << face;
        // Everything the layout needed was prefetched: nothing more was drawn.
        EXPECT_TRUE(whole(before) == whole(fetched.texture_page())) << "face " << face;
    }
}

// The snapshot of a cache that drew a text: a valid atlas whose kerning is what a build of
// the same characters measures, saved and loaded as 4.3, drawing the text as the cache does.
TEST(CacheSnapshot, AtlasLikeTheCacheWithBakedKerning)
{
    const std::string text = "AVATAR To LT Yo Wa, f\xC3\xA9te \xC2\xAB" "Fly\xC2\xBB \xEE\x80\x80";
    atlas::cache_options o = cache_of(sans(), atlas::glyph_mode::aa, 26);
    o.faces[1].path = testing_builder::sans_bold().c_str();
    atlas::glyph_cache cache;
    ASSERT_EQ(cache.open(o), atlas::status::ok);
    text::layout_options bold;
    bold.typeface = 1;
    const drawn regular_text = draw(cache, text, text::layout_options());
    const drawn bold_text = draw(cache, text, bold);
    ASSERT_EQ(bold_text.status, atlas::status::ok);

    atlas::atlas shot;
    ASSERT_EQ(cache.snapshot(&shot), atlas::status::ok);
    EXPECT_EQ(atlas::validate(shot), atlas::status::ok);
    const std::string path = ::testing::TempDir() + "cache_snapshot.atlas";
    ASSERT_EQ(atlas::save(path.c_str(), shot), atlas::status::ok);
    atlas::atlas loaded;
    ASSERT_EQ(atlas::load(path.c_str(), &loaded), atlas::status::ok);
    std::remove(path.c_str());
    EXPECT_TRUE(draw(loaded, text, text::layout_options()).rgba == regular_text.rgba);
    EXPECT_TRUE(draw(loaded, text, bold).rgba == bold_text.rgba);

    atlas::atlas baked;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(baked_options(o, text), &baked, &report), atlas::status::ok);
    for (int t = 0; t < 2; t++) {
        const atlas::resolved_face& want = baked.facts.get()->faces[t];
        const atlas::resolved_face& got = loaded.facts.get()->faces[t];
        EXPECT_GT(want.kerning.size(), 3);
        EXPECT_TRUE(got.kerning == want.kerning) << "face " << t;
        ASSERT_EQ(got.glyphs.size(), want.glyphs.size());
        for (long i = 0; i < want.glyphs.size(); i++) {
            EXPECT_EQ(got.glyphs[i].code, want.glyphs[i].code);
            EXPECT_EQ(got.glyphs[i].advance64, want.glyphs[i].advance64);
        }
    }
}

}  // namespace
}  // namespace qov
