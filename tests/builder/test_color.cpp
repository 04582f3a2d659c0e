// Colour atlases: text against aa's coverage and FreeType's, 4-channel pages, the 4.3 file
// round trip and qovatlas make. Colour glyphs against FreeType's: test_color_fonts.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "font/atlas/atlas_file.hpp"
#include "font/atlas/resolved.hpp"
#include "font/builder/builder.hpp"
#include "tests/builder/builder_fixture.hpp"
#include "tests/builder/color_reference.hpp"
#include "tests/builder/ft_direct.hpp"
#include "tests/font/fonttest_util.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace qov
{
namespace testing_builder
{
namespace
{

using atlas::glyph_mode;

// The emoji are appended to the options without charset_normalize, so the build sees this order as
// written.
const uint32_t emoji[] = {0x2764, 0x1F600, 0x1F680};  // ascending, as the set must be

// In colour mode, plain text is stored as white RGB with the coverage in alpha. The test checks
// this at two sizes, against the aa build of the same glyphs and against FreeType rendering them
// directly.
TEST(ColorMode, TextIsWhiteWithAasCoverage)
{
    // The set holds symbols, capitals, a letter with a descender and a two-byte UTF-8 letter.
    const uint32_t text[] = {'&', '@', 'A', 'g', 0xE9};
    for (int px : {13, 32}) {
        SCOPED_TRACE("px " + std::to_string(px));
        atlas::build_options oc = color_options(sans().c_str(), glyph_mode::color, px);
        atlas::build_options oa = color_options(sans().c_str(), glyph_mode::aa, px);
        for (uint32_t c : text) {
            oc.codepoints.append(c);
            oa.codepoints.append(c);
        }
        atlas::charset_normalize(&oc.codepoints);
        atlas::charset_normalize(&oa.codepoints);
        atlas::atlas ca, aa;
        atlas::build_report report;
        ASSERT_EQ(atlas::build(oc, &ca, &report), atlas::status::ok);
        ASSERT_EQ(atlas::build(oa, &aa, &report), atlas::status::ok);
        // Passing a pixel size means the point size is unused. The spread of 8 only matters for
        // distance fields, not for aa rendering.
        ft_direct ft(sans().c_str(), 0, 0, px, 8);
        for (uint32_t c : text) {
            SCOPED_TRACE("code " + std::to_string(c));
            const atlas::resolved_glyph* gc = find_glyph(ca, c);
            const atlas::resolved_glyph* ga = find_glyph(aa, c);
            ASSERT_TRUE(gc != nullptr && ga != nullptr);
            const ft_glyph want = ft.render(c, false, glyph_mode::aa);
            ASSERT_GT(want.width, 0);
            // These are ASSERTs because the texel loop below walks want's width and height, which
            // must match both glyphs.
            ASSERT_EQ(gc->width, ga->width);
            ASSERT_EQ(gc->height, ga->height);
            ASSERT_EQ(gc->width, want.width);
            ASSERT_EQ(gc->height, want.height);
            EXPECT_EQ(gc->xbearing, want.left);
            EXPECT_EQ(gc->ybearing, want.top);
            // Colour mode must give the same advance as aa does.
            EXPECT_EQ(gc->advance64, ga->advance64);
            long not_white = 0, alpha_off = 0;
            for (int y = 0; y < want.height; y++)
                for (int x = 0; x < want.width; x++) {
                    // Every texel in the glyph's rectangle must have RGB 255, including pixels
                    // with no coverage.
                    for (int ch = 0; ch < 3; ch++) not_white += texel(ca, *gc, ch, x, y) != 255;
                    const int cover = want.pixels[(size_t)y * want.width + x];
                    alpha_off += texel(ca, *gc, 3, x, y) != cover;
                    // Both atlases' alpha must equal FreeType's coverage exactly, with no
                    // tolerance of 1 as in texels_off.
                    alpha_off += texel(aa, *ga, 3, x, y) != cover;
                }
            EXPECT_EQ(not_white, 0);
            EXPECT_EQ(alpha_off, 0);
        }
    }
}

// Four channels on every page; the 4.3 file gives back every byte and every glyph's facts.
TEST(ColorMode, PagesHoldFourChannelsAndTheFileRoundTrips)
{
    atlas::build_options o = color_options(emoji_font().c_str(), glyph_mode::color, 32);
    for (uint32_t c : emoji) o.codepoints.append(c);
    atlas::atlas a;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
    ASSERT_GE(a.pages.length, 1);
    for (long p = 0; p < a.pages.length; p++) {
        // The page images and the page facts must both record four channels.
        EXPECT_EQ(a.pages[p].channels, 4);
        EXPECT_EQ(a.facts.get()->pages[p].channels, 4);
    }
    fonttest::scratchdir dir;
    const std::string path = dir.path + "/emoji.qovatlas";
    ASSERT_EQ(atlas::save(path.c_str(), a), atlas::status::ok);
    atlas::atlas back;
    ASSERT_EQ(atlas::load(path.c_str(), &back), atlas::status::ok);
    EXPECT_EQ(back.mode, glyph_mode::color);
    ASSERT_EQ(back.pages.length, a.pages.length);
    for (long p = 0; p < a.pages.length; p++) {
        const qovimage& x = a.pages[p].image;
        const qovimage& y = back.pages[p].image;
        EXPECT_EQ(back.pages[p].channels, 4);
        ASSERT_TRUE(x.Nx == y.Nx && x.Ny == y.Ny);
        long differ = 0;
        // Every channel of every texel is counted, so any loss in saving or loading a page gives a
        // non-zero count.
        for (int j = 0; j < x.Ny; j++)
            for (int i = 0; i < x.Nx; i++)
                for (int ch = 0; ch < 4; ch++) differ += x(ch, i, j) != y(ch, i, j);
        EXPECT_EQ(differ, 0) << "page " << p;
    }
    for (uint32_t c : emoji) {
        const atlas::resolved_glyph* g = find_glyph(a, c);
        const atlas::resolved_glyph* h = find_glyph(back, c);
        ASSERT_TRUE(g != nullptr && h != nullptr);
        // For each emoji, the box and the metrics must survive the file field by field, which
        // covers where the glyph sits on its page and how it is placed.
        EXPECT_TRUE(g->box.x == h->box.x && g->box.y == h->box.y && g->box.w == h->box.w &&
                    g->box.h == h->box.h && g->box.page == h->box.page);
        EXPECT_TRUE(g->width == h->width && g->height == h->height &&
                    g->xbearing == h->xbearing && g->ybearing == h->ybearing &&
                    g->advance64 == h->advance64);
    }
}

// The program takes --mode color and writes a colour atlas; its refusal names the mode.
TEST(ColorMode, MakeWritesAColourAtlas)
{
    fonttest::scratchdir dir;
    const std::string out = dir.path + "/e.qovatlas";
    // --ranges takes the same U+ list syntax as charset_add_ranges. The output goes to the scratch
    // directory, and --quiet keeps the run silent.
    const toolstest::runresult r = toolstest::run(
        "qovatlas", {"make", emoji_font(), "--px", "32", "--ranges", "U+1F600,U+1F680",
                     "--mode", "color", "--quiet", "-o", out}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    atlas::atlas a;
    ASSERT_EQ(atlas::load(out.c_str(), &a), atlas::status::ok);
    EXPECT_EQ(a.mode, glyph_mode::color);
    ASSERT_GE(a.pages.length, 1);
    EXPECT_EQ(a.pages[0].channels, 4);
    // The British spelling is not a mode name. The build must stop with status 2.
    const toolstest::runresult bad = toolstest::run(
        "qovatlas", {"make", sans(), "--mode", "colour", "-o", out + "2"}, dir);
    EXPECT_EQ(bad.status, 2);
    // The error message must name the accepted spelling "color".
    EXPECT_NE(bad.err.find("color"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
