// Fallback faces: the code points none of the four faces maps are drawn from the fallbacks,
// tried in order, into the regular face's glyphs; each such glyph equals FreeType's rendering
// of it in the face that drew it, and what no face has is counted missing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "font/atlas/resolved.hpp"
#include "font/builder/builder.hpp"
#include "font/builder/charset.hpp"
#include "font/text/layout.hpp"
#include "tests/builder/builder_fixture.hpp"
#include "tests/builder/color_reference.hpp"
#include "tests/builder/ft_direct.hpp"
#include "tests/builder/variable_fixture.hpp"
#include "tests/font/fonttest_util.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace qov
{
namespace testing_builder
{
namespace
{

using atlas::glyph_mode;

const std::string wqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

atlas::build_options with_set(atlas::build_options o, std::vector<uint32_t> codes)
{
    for (uint32_t c : codes) o.codepoints.append(c);
    atlas::charset_normalize(&o.codepoints);
    return o;
}

// Glyph g's alpha against FreeType's aa coverage: the pixels that differ.
long alpha_off(const atlas::atlas& a, const atlas::resolved_glyph& g, const ft_glyph& want)
{
    if (g.width != want.width || g.height != want.height) return -1;
    long off = 0;
    for (int y = 0; y < want.height; y++)
        for (int x = 0; x < want.width; x++)
            off += texel(a, g, 3, x, y) != want.pixels[(size_t)y * want.width + x];
    return off;
}

// Text from Inter, emoji from Noto Color Emoji: each as its own face draws it; a code point
// neither has is the only one missing; the text face's kerning stays its own.
TEST(Fallback, EmojiBesideTextEachAsItsFaceDrawsIt)
{
    const uint32_t grin = 0x1F600, rocket = 0x1F680, nowhere = 0x10FFFD;
    const std::vector<uint32_t> text = {'A', 'V', 'g', 0xE9};
    std::vector<uint32_t> all = text;
    all.insert(all.end(), {grin, rocket, nowhere});
    atlas::build_options o = with_set(color_options(inter().c_str(), glyph_mode::color, 32), all);
    o.faces[1].path = inter().c_str();  // bold: the same file, without the fallback's emoji
    o.faces[1].variation = "Bold";
    o.fallbacks[0].path = emoji_font().c_str();
    atlas::atlas a;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
    ASSERT_EQ(report.missing.length, 1);
    EXPECT_EQ(report.missing[0], nowhere);
    EXPECT_EQ(report.fallback_glyphs, 2);

    color_face emoji(emoji_font(), 32);
    ASSERT_GT(emoji.scale, 0);
    for (uint32_t c : {grin, rocket}) {
        SCOPED_TRACE(c);
        const atlas::resolved_glyph* g = find_glyph(a, c);
        ASSERT_NE(g, nullptr);
        const color_glyph want = emoji.render(c);
        ASSERT_TRUE(want.bgra);
        EXPECT_EQ(g->xbearing, want.left);
        EXPECT_EQ(g->ybearing, want.top);
        EXPECT_EQ(g->advance64, want.advance64);
        ASSERT_EQ(g->width, want.width);
        ASSERT_EQ(g->height, want.height);
        EXPECT_EQ(texels_off(a, *g, want), 0);
        EXPECT_TRUE(atlas::colored_glyph(a, g->box));
        EXPECT_EQ(a.facts.get()->find(1, c), nullptr) << "bold draws no emoji of its own";
    }
    // The text as the atlas without the fallback has it, kerning included.
    atlas::build_options plain = o;
    plain.fallbacks[0].path = nullptr;
    atlas::atlas b;
    ASSERT_EQ(atlas::build(plain, &b, &report), atlas::status::ok);
    for (uint32_t c : text) {
        SCOPED_TRACE(c);
        const atlas::resolved_glyph* g = find_glyph(a, c);
        const atlas::resolved_glyph* h = find_glyph(b, c);
        ASSERT_TRUE(g != nullptr && h != nullptr);
        EXPECT_TRUE(g->width == h->width && g->height == h->height &&
                    g->xbearing == h->xbearing && g->advance64 == h->advance64);
        for (int y = 0; y < g->height; y++)
            for (int x = 0; x < g->width; x++)
                ASSERT_EQ(texel(a, *g, 3, x, y), texel(b, *h, 3, x, y));
    }
    const qovarray<atlas::kern_pair>& ka = a.facts.get()->faces[0].kerning;
    const qovarray<atlas::kern_pair>& kb = b.facts.get()->faces[0].kerning;
    ASSERT_GT(kb.length, 0);
    ASSERT_EQ(ka.length, kb.length);
    for (long k = 0; k < ka.length; k++) EXPECT_EQ(ka[k], kb[k]);

    // Bold text lays an emoji out with the glyph the fallback drew for regular.
    text::layout_options lo;
    lo.typeface = 1;
    text::layout_result laid;
    const char grin_utf8[] = "\xF0\x9F\x98\x80";
    ASSERT_EQ(text::layout(grin_utf8, 4, a, lo, &laid), atlas::status::ok);
    ASSERT_EQ(laid.glyphs.length, 1);
    EXPECT_EQ(laid.glyphs[0].source, find_glyph(a, grin)->box);
}

// Fallbacks are tried in order: a code point the regular face lacks and both fallbacks have
// is drawn by the first, as FreeType draws it there; one the regular face has stays its own.
TEST(Fallback, TriedInOrder)
{
    ft_direct cjk(wqy.c_str(), 0, 0, 24, 8), sans_ft(sans().c_str(), 0, 0, 24, 8),
        serif_ft(serif().c_str(), 0, 0, 24, 8);
    ASSERT_TRUE(cjk.ft() != nullptr && sans_ft.ft() != nullptr && serif_ft.ft() != nullptr);
    uint32_t both = 0;  // one WenQuanYi lacks, in both DejaVus, drawn differently
    for (uint32_t c = 0x100; c < 0x250 && both == 0; c++) {
        if (cjk.maps(c) || !sans_ft.maps(c) || !serif_ft.maps(c)) continue;
        if (sans_ft.render(c, false, glyph_mode::aa).pixels !=
            serif_ft.render(c, false, glyph_mode::aa).pixels)
            both = c;
    }
    ASSERT_NE(both, 0u);
    const uint32_t han = 0x4E2D;  // 中, WenQuanYi's own
    for (bool sans_first : {true, false}) {
        SCOPED_TRACE(sans_first ? "sans first" : "serif first");
        atlas::build_options o = with_set(color_options(wqy.c_str(), glyph_mode::aa, 24),
                                          {'A', both, han});
        o.fallbacks[0].path = sans_first ? sans().c_str() : serif().c_str();
        o.fallbacks[1].path = sans_first ? serif().c_str() : sans().c_str();
        atlas::atlas a;
        atlas::build_report report;
        ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
        EXPECT_EQ(report.fallback_glyphs, 1);
        const ft_direct& first = sans_first ? sans_ft : serif_ft;
        const struct
        {
            uint32_t code;
            const ft_direct* face;
        } cases[] = {{both, &first}, {'A', &cjk}, {han, &cjk}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            const atlas::resolved_glyph* g = find_glyph(a, c.code);
            ASSERT_NE(g, nullptr);
            const ft_glyph want = c.face->render(c.code, false, glyph_mode::aa);
            EXPECT_EQ(g->xbearing, want.left);
            EXPECT_EQ(g->advance64, want.advance64);
            EXPECT_EQ(alpha_off(a, *g, want), 0);
        }
    }
}

// On the command line: --fallback faces in order, their glyphs counted in the summary (DejaVu
// Sans has no rocket, Noto Color Emoji no Han).
TEST(Fallback, MakeTakesFallbackFaces)
{
    fonttest::scratchdir dir;
    const std::string out = dir.file("f.atlas");
    const toolstest::runresult r = toolstest::run(
        "qovatlas", {"make", sans(), "--fallback", emoji_font(), "--fallback", wqy + "#0",
                     "--ranges", "U+0041,U+4E2D,U+1F680,U+10FFFD", "--mode", "color", "--px",
                     "32", "-o", out}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("glyphs packed: 3 + the missing-glyph box (2 from fallback faces)"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("missing: 1 code point (U+10FFFD)"), std::string::npos) << r.out;
    const toolstest::runresult info = toolstest::run("qovatlas", {"info", out}, dir);
    EXPECT_NE(info.out.find("colored glyphs: 1 (U+1F680)"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
