// Colour glyphs against FreeType's own colour rendering, resized by an area filter written here
// (color_reference.hpp): CBDT emoji, COLR layers painted in a CPAL palette and sbix PNG strikes
// (two small fonts made at build time); which glyphs count as coloured; and how a colour atlas
// is composited.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "font/atlas/resolved.hpp"
#include "font/builder/builder.hpp"
#include "font/text/layout.hpp"
#include "font/text/raster.hpp"
#include "tests/builder/builder_fixture.hpp"
#include "tests/builder/color_reference.hpp"
#include "tests/font/fonttest_util.hpp"
#include "tests/tools/toolstest_run.hpp"

namespace qov
{
namespace testing_builder
{
namespace
{

using atlas::glyph_mode;

const uint32_t star = 0x2605;  // layers: palette colours and the text's own (white)
const uint32_t ring = 0x2606;  // one layer in the text's own colour
const uint32_t veil = 0x2607;  // one layer, half transparent in palette 1

atlas::atlas build_color(const std::string& path, int px, int palette,
                         std::vector<uint32_t> codes, atlas::build_report* report)
{
    atlas::build_options o = color_options(path.c_str(), glyph_mode::color, px);
    o.palette = palette;
    for (uint32_t c : codes) o.codepoints.append(c);
    atlas::atlas a;
    EXPECT_EQ(atlas::build(o, &a, report), atlas::status::ok);
    return a;
}

TEST(ColorFonts, GlyphsEqualFreeTypesColourRenderingResized)
{
    const uint32_t heart = 0x2764, grin = 0x1F600, rocket = 0x1F680;
    const std::string layers = color_font("color-layers.ttf"), sbix = color_font("color-sbix.ttf");
    const struct
    {
        std::string font;
        int px, palette;
        std::vector<uint32_t> codes;
    } cases[] = {
        {emoji_font(), 32, 0, {heart, grin, rocket}},  // 109 px strike shrunk by 3.4
        {emoji_font(), 20, 0, {heart, grin, rocket}},  // by 5.45
        {emoji_font(), 109, 0, {heart, grin, rocket}},  // the strike as it is
        {layers, 40, 0, {'A', star, ring, veil}},
        {layers, 17, 1, {'A', star, ring, veil}},
        {sbix, 40, 0, {star, ring}},  // a strike as it is
        {sbix, 29, 0, {star, ring}},  // the 40 strike shrunk
        {sbix, 13, 0, {star, ring}},  // the 20 strike shrunk
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font + " px " + std::to_string(c.px) + " palette " +
                     std::to_string(c.palette));
        color_face ref(c.font, c.px, c.palette);
        ASSERT_NE(ref.face, nullptr);
        ASSERT_GT(ref.scale, 0);
        atlas::build_report report;
        const atlas::atlas a = build_color(c.font, c.px, c.palette, c.codes, &report);
        ASSERT_NE(a.facts.get(), nullptr);
        const atlas::resolved_face& face = a.facts.get()->faces[0];
        EXPECT_EQ(face.ascender64, std::llround(ref.face->size->metrics.ascender * ref.scale));
        EXPECT_EQ(face.lineheight64, std::llround(ref.face->size->metrics.height * ref.scale));
        long colour = 0;
        for (uint32_t code : c.codes) {
            SCOPED_TRACE("U+" + std::to_string(code));
            const color_glyph want = ref.render(code);
            ASSERT_GT(want.width, 0);
            const atlas::resolved_glyph* g = find_glyph(a, code);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->xbearing, want.left);
            EXPECT_EQ(g->ybearing, want.top);
            EXPECT_EQ(g->advance64, want.advance64);
            ASSERT_EQ(g->width, want.width);
            ASSERT_EQ(g->height, want.height);
            EXPECT_EQ(texels_off(a, *g, want), 0) << "channel values more than 1 apart";
            for (size_t i = 0; i < want.rgba.size(); i += 4)
                colour += want.rgba[i + 3] > 0 &&
                          (want.rgba[i] != want.rgba[i + 1] || want.rgba[i + 1] != want.rgba[i + 2]);
        }
        // The reference is a colour picture, not an empty or grey box.
        EXPECT_GT(colour, 20) << "FreeType painted nothing in colour";
    }
}

// The palette decides the colours: the same glyph in palette 0 and 1 differs, and in each
// holds that palette's first colour (red, then green) where only the square layer shows.
TEST(ColorFonts, PaletteChoosesTheColours)
{
    atlas::build_report report;
    const std::string path = color_font("color-layers.ttf");
    const atlas::atlas p0 = build_color(path, 40, 0, {star}, &report);
    const atlas::atlas p1 = build_color(path, 40, 1, {star}, &report);
    const atlas::resolved_glyph* g0 = find_glyph(p0, star);
    const atlas::resolved_glyph* g1 = find_glyph(p1, star);
    ASSERT_TRUE(g0 != nullptr && g1 != nullptr);
    // Near the square's bottom-left corner: left of the triangle and below it.
    const int x = 1, y = g0->height - 2;
    ASSERT_EQ(g1->height, g0->height);
    const int want0[4] = {255, 0, 0, 255}, want1[4] = {0, 128, 0, 255};
    for (int ch = 0; ch < 4; ch++) {
        EXPECT_EQ(texel(p0, *g0, ch, x, y), want0[ch]) << ch;
        EXPECT_EQ(texel(p1, *g1, ch, x, y), want1[ch]) << ch;
    }
}

TEST(ColorFonts, PaletteBeyondTheFontsIsRefused)
{
    const std::string path = color_font("color-layers.ttf");
    atlas::build_options o = color_options(path.c_str(), glyph_mode::color, 20);
    o.palette = 2;
    o.codepoints.append(star);
    atlas::atlas a;
    atlas::build_report report;
    EXPECT_EQ(atlas::build(o, &a, &report), atlas::status::bad_argument);
    EXPECT_EQ(report.failed_face, 0);
    EXPECT_EQ(report.palettes, 2);
    fonttest::scratchdir dir;
    const toolstest::runresult r = toolstest::run(
        "qovatlas", {"make", color_font("color-layers.ttf"), "--mode", "color", "--palette",
                     "2", "-o", dir.file("x.atlas")}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("has 2 palettes (0-1)"), std::string::npos) << r.err;
    EXPECT_EQ(toolstest::countfiles(dir.path), 0);
}

// Layers in the text's own colour come out white, so a glyph made of them alone is text (the
// renderer tints it) and one with palette colours is not.
TEST(ColorFonts, ColouredGlyphsAreThoseWithColoursOfTheirOwn)
{
    atlas::build_report report;
    const atlas::atlas layers =
        build_color(color_font("color-layers.ttf"), 32, 0, {'A', star, ring, veil}, &report);
    const atlas::atlas sbix =
        build_color(color_font("color-sbix.ttf"), 32, 0, {star, ring}, &report);
    const struct
    {
        const atlas::atlas* a;
        uint32_t code;
        bool colored;
    } cases[] = {{&layers, 'A', false}, {&layers, star, true}, {&layers, ring, false},
                 {&layers, veil, true}, {&sbix, star, true},   {&sbix, ring, false}};
    for (const auto& c : cases) {
        const atlas::resolved_glyph* g = find_glyph(*c.a, c.code);
        ASSERT_NE(g, nullptr) << c.code;
        EXPECT_EQ(atlas::colored_glyph(*c.a, g->box), c.colored) << c.code;
    }
}

// One glyph of a colour atlas laid out and rendered on a transparent image, at the atlas's
// size or scaled.
qovimage render_one(const atlas::atlas& a, uint32_t code, float px,
                    const unsigned char color[4])
{
    std::string text;
    if (code < 0x80) text = std::string(1, (char)code);
    else text = {(char)(0xE0 | (code >> 12)), (char)(0x80 | ((code >> 6) & 0x3F)),
                 (char)(0x80 | (code & 0x3F))};
    text::layout_options lo;
    lo.size_px = px;
    text::layout_result laid;
    EXPECT_EQ(text::layout(text.data(), text.size(), a, lo, &laid), atlas::status::ok);
    text::raster_options ro;
    std::copy(color, color + 4, ro.color);
    qovimage out;
    EXPECT_EQ(text::render(laid, a, ro, &out), atlas::status::ok);
    return out;
}

// Coloured glyphs keep their colours whatever the text colour (only its alpha fades them);
// white glyphs take the text colour. Scaled, a coloured glyph's edge keeps its colour: its
// transparent neighbours lend it no black.
TEST(ColorFonts, RenderTintsOnlyWhiteGlyphs)
{
    atlas::build_report report;
    // At 40 px the squares' edges fall on whole pixels: their texels are opaque or empty.
    const atlas::atlas a =
        build_color(color_font("color-layers.ttf"), 40, 0, {'A', star, veil}, &report);
    const unsigned char cyan[4] = {0, 255, 255, 255}, half[4] = {0, 255, 255, 128};
    // veil is one green (0, 128, 0) square; A a white one.
    for (const unsigned char* colour : {cyan, half}) {
        const qovimage v = render_one(a, veil, 0, colour);
        const qovimage t = render_one(a, 'A', 0, colour);
        long green = 0, tinted = 0;
        for (int y = 0; y < v.Ny; y++)
            for (int x = 0; x < v.Nx; x++) {
                if (v(3, x, y) == 0) continue;
                EXPECT_TRUE(v(0, x, y) == 0 && v(1, x, y) == 128 && v(2, x, y) == 0);
                green += v(3, x, y) == (colour[3] == 255 ? 255 : 128);
            }
        for (int y = 0; y < t.Ny; y++)
            for (int x = 0; x < t.Nx; x++) {
                if (t(3, x, y) == 0) continue;
                EXPECT_TRUE(t(0, x, y) == 0 && t(1, x, y) == 255 && t(2, x, y) == 255);
                tinted++;
            }
        EXPECT_GT(green, 100);
        EXPECT_GT(tinted, 100);
    }
    // Scaled by 2.5: every pixel the square touches is its green, however faint.
    const qovimage big = render_one(a, veil, 100, cyan);
    long edge = 0;
    for (int y = 0; y < big.Ny; y++)
        for (int x = 0; x < big.Nx; x++) {
            const int alpha = big(3, x, y);
            if (alpha == 0) continue;
            EXPECT_TRUE(big(0, x, y) == 0 && big(1, x, y) == 128 && big(2, x, y) == 0)
                << x << "," << y << " alpha " << alpha;
            edge += alpha < 255;
        }
    EXPECT_GT(edge, 10) << "no soft edge: the scaled case was not sampled";
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
