// Colour atlases: emoji against FreeType's own colour bitmap resized by an area filter written
// here (each source pixel spread over the output pixels it overlaps), text against aa's
// coverage and FreeType's, 4-channel pages, the 4.3 file round trip and qovatlas make.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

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

const std::string emoji_font = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const uint32_t emoji[] = {0x2764, 0x1F600, 0x1F680};  // ascending, as the set must be

// One glyph as the reference makes it: straight RGBA, width x height, and its metrics.
struct color_glyph
{
    int width = 0, height = 0, left = 0, top = 0;
    int64_t advance64 = 0;
    std::vector<unsigned char> rgba;
};

// FreeType's colour face at the strike nearest above px (else the largest), as a user would
// set it up; scale is px over the strike's size.
class emoji_face
{
  public:
    explicit emoji_face(int px)
    {
        FT_Init_FreeType(&library);
        if (FT_New_Face(library, emoji_font.c_str(), 0, &face) != 0) {
            face = nullptr;
            return;
        }
        int pick = -1;
        for (int k = 0; k < face->num_fixed_sizes; k++) {
            const long ppem = face->available_sizes[k].y_ppem >> 6;
            const long best = pick < 0 ? 0 : face->available_sizes[pick].y_ppem >> 6;
            const bool above = ppem >= px, best_above = pick >= 0 && best >= px;
            if (pick < 0 || (above && (!best_above || ppem < best)) ||
                (!above && !best_above && ppem > best))
                pick = k;
        }
        if (pick < 0 || FT_Select_Size(face, pick) != 0) return;
        scale = px * 64.0 / (double)face->available_sizes[pick].y_ppem;
    }
    ~emoji_face()
    {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    emoji_face(const emoji_face&) = delete;
    emoji_face& operator=(const emoji_face&) = delete;

    // The glyph of c: premultiplied BGRA accumulated into the output pixels each source pixel
    // overlaps (weight: the overlap's area in output pixels), then made straight.
    color_glyph render(uint32_t c) const
    {
        color_glyph g;
        if (FT_Load_Char(face, c, FT_LOAD_COLOR) != 0) return g;
        const FT_Bitmap& b = face->glyph->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_BGRA) return g;
        g.width = (int)std::ceil(b.width * scale);
        g.height = (int)std::ceil(b.rows * scale);
        g.left = (int)std::lround(face->glyph->bitmap_left * scale);
        g.top = (int)std::lround(face->glyph->bitmap_top * scale);
        g.advance64 = std::llround(face->glyph->advance.x * scale);
        std::vector<double> sum((size_t)g.width * g.height * 4, 0.0);
        for (unsigned sy = 0; sy < b.rows; sy++)
            for (unsigned sx = 0; sx < b.width; sx++) {
                const unsigned char* bgra = b.buffer + (long)sy * b.pitch + 4 * sx;
                const double x0 = sx * scale, x1 = (sx + 1) * scale;
                const double y0 = sy * scale, y1 = (sy + 1) * scale;
                for (int oy = (int)y0; oy < g.height && oy < y1; oy++)
                    for (int ox = (int)x0; ox < g.width && ox < x1; ox++) {
                        const double wx = std::min(x1, ox + 1.0) - std::max(x0, (double)ox);
                        const double wy = std::min(y1, oy + 1.0) - std::max(y0, (double)oy);
                        double* s = &sum[((size_t)oy * g.width + ox) * 4];
                        s[0] += wx * wy * bgra[2];  // BGRA to RGBA
                        s[1] += wx * wy * bgra[1];
                        s[2] += wx * wy * bgra[0];
                        s[3] += wx * wy * bgra[3];
                    }
            }
        for (size_t i = 0; i < sum.size(); i += 4) {
            const double a = sum[i + 3];
            for (int k = 0; k < 3; k++) {
                const double straight = a > 0 ? std::floor(sum[i + k] * 255 / a + 0.5) : 0;
                g.rgba.push_back((unsigned char)std::min(255.0, straight));
            }
            g.rgba.push_back((unsigned char)std::floor(a + 0.5));
        }
        return g;
    }

    FT_Face face = nullptr;
    FT_Library library = nullptr;
    double scale = 0;
};

atlas::build_options color_options(const char* path, glyph_mode mode, int px)
{
    atlas::build_options o;
    o.faces[0].path = path;
    o.mode = mode;
    o.size = atlas::size_from_pixels(px);
    o.threads = 2;
    return o;
}

const atlas::resolved_glyph* find_glyph(const atlas::atlas& a, uint32_t c)
{
    const qovarray<atlas::resolved_glyph>& gs = a.facts.get()->faces[0].glyphs;
    for (long i = 0; i < gs.length; i++)
        if (gs[i].code == c) return &gs[i];
    return nullptr;
}

// The texel of a glyph's pixel (x, y) of channel ch: inside the padding of its rectangle.
int texel(const atlas::atlas& a, const atlas::resolved_glyph& g, int ch, int x, int y)
{
    return a.pages[g.box.page].image(ch, g.box.x + a.padding + x, g.box.y + a.padding + y);
}

TEST(ColorMode, EmojiEqualFreeTypesColourBitmapResized)
{
    const int sizes[] = {32, 20, 109};  // shrunk by 3.4 and by 5.45; the strike as it is
    for (int px : sizes) {
        SCOPED_TRACE("px " + std::to_string(px));
        emoji_face ref(px);
        ASSERT_NE(ref.face, nullptr);
        ASSERT_GT(ref.scale, 0);
        atlas::build_options o = color_options(emoji_font.c_str(), glyph_mode::color, px);
        for (uint32_t c : emoji) o.codepoints.append(c);
        atlas::atlas a;
        atlas::build_report report;
        ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
        ASSERT_EQ(a.mode, glyph_mode::color);
        const atlas::resolved_face& face = a.facts.get()->faces[0];
        EXPECT_EQ(face.ascender64, std::llround(ref.face->size->metrics.ascender * ref.scale));
        EXPECT_EQ(face.lineheight64, std::llround(ref.face->size->metrics.height * ref.scale));
        for (uint32_t c : emoji) {
            SCOPED_TRACE("U+" + std::to_string(c));
            const color_glyph want = ref.render(c);
            ASSERT_GT(want.width, 0);
            const atlas::resolved_glyph* g = find_glyph(a, c);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->width, want.width);
            EXPECT_EQ(g->height, want.height);
            EXPECT_EQ(g->xbearing, want.left);
            EXPECT_EQ(g->ybearing, want.top);
            EXPECT_EQ(g->advance64, want.advance64);
            ASSERT_EQ(g->width, want.width);
            ASSERT_EQ(g->height, want.height);
            long off = 0, opaque = 0, coloured = 0;
            for (int y = 0; y < want.height; y++)
                for (int x = 0; x < want.width; x++) {
                    const unsigned char* w = &want.rgba[((size_t)y * want.width + x) * 4];
                    for (int ch = 0; ch < 4; ch++)
                        off += std::abs(texel(a, *g, ch, x, y) - w[ch]) > 1;
                    opaque += w[3] == 255;
                    coloured += w[3] > 0 && (w[0] != w[1] || w[1] != w[2]);
                }
            EXPECT_EQ(off, 0) << "channel values more than 1 from the reference";
            // The reference is a real colour picture, not an empty or grey box.
            EXPECT_GT(opaque, (long)want.width * want.height / 4);
            EXPECT_GT(coloured, (long)want.width * want.height / 4);
        }
    }
}

TEST(ColorMode, TextIsWhiteWithAasCoverage)
{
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
        ft_direct ft(sans().c_str(), 0, 0, px, 8);
        for (uint32_t c : text) {
            SCOPED_TRACE("code " + std::to_string(c));
            const atlas::resolved_glyph* gc = find_glyph(ca, c);
            const atlas::resolved_glyph* ga = find_glyph(aa, c);
            ASSERT_TRUE(gc != nullptr && ga != nullptr);
            const ft_glyph want = ft.render(c, false, glyph_mode::aa);
            ASSERT_GT(want.width, 0);
            ASSERT_EQ(gc->width, ga->width);
            ASSERT_EQ(gc->height, ga->height);
            ASSERT_EQ(gc->width, want.width);
            ASSERT_EQ(gc->height, want.height);
            EXPECT_EQ(gc->xbearing, want.left);
            EXPECT_EQ(gc->ybearing, want.top);
            EXPECT_EQ(gc->advance64, ga->advance64);
            long not_white = 0, alpha_off = 0;
            for (int y = 0; y < want.height; y++)
                for (int x = 0; x < want.width; x++) {
                    for (int ch = 0; ch < 3; ch++) not_white += texel(ca, *gc, ch, x, y) != 255;
                    const int cover = want.pixels[(size_t)y * want.width + x];
                    alpha_off += texel(ca, *gc, 3, x, y) != cover;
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
    atlas::build_options o = color_options(emoji_font.c_str(), glyph_mode::color, 32);
    for (uint32_t c : emoji) o.codepoints.append(c);
    atlas::atlas a;
    atlas::build_report report;
    ASSERT_EQ(atlas::build(o, &a, &report), atlas::status::ok);
    ASSERT_GE(a.pages.length, 1);
    for (long p = 0; p < a.pages.length; p++) {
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
        for (int j = 0; j < x.Ny; j++)
            for (int i = 0; i < x.Nx; i++)
                for (int ch = 0; ch < 4; ch++) differ += x(ch, i, j) != y(ch, i, j);
        EXPECT_EQ(differ, 0) << "page " << p;
    }
    for (uint32_t c : emoji) {
        const atlas::resolved_glyph* g = find_glyph(a, c);
        const atlas::resolved_glyph* h = find_glyph(back, c);
        ASSERT_TRUE(g != nullptr && h != nullptr);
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
    const toolstest::runresult r = toolstest::run(
        "qovatlas", {"make", emoji_font, "--px", "32", "--ranges", "U+1F600,U+1F680",
                     "--mode", "color", "--quiet", "-o", out}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    atlas::atlas a;
    ASSERT_EQ(atlas::load(out.c_str(), &a), atlas::status::ok);
    EXPECT_EQ(a.mode, glyph_mode::color);
    ASSERT_GE(a.pages.length, 1);
    EXPECT_EQ(a.pages[0].channels, 4);
    const toolstest::runresult bad = toolstest::run(
        "qovatlas", {"make", sans(), "--mode", "colour", "-o", out + "2"}, dir);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("color"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace testing_builder
}  // namespace qov
