// The text road on real DejaVu atlases: a 4.1 mono atlas gives the frozen renderer's pixels,
// sdf, msdf and mtsdf atlases, at their own size or scaled, stay close to FreeType's own
// anti-aliased rendering at that size, the kerning of a real face tightens AV, and characters the atlas lacks advance by the
// face's own missing-glyph box, as FreeType measures it.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdlib>
#include <string>

#include "font/atlas/atlas_file.hpp"
#include "font/builder/builder.hpp"
#include "font/qovcppfont4_rendertext.hpp"
#include "font/text/layout.hpp"
#include "font/text/raster.hpp"
#include "foundation/qovstring4_class.hpp"
#include "tests/font/fonttest_util.hpp"

namespace
{

using qov::atlas::status;

qov::text::layout_result lay(const std::string& text, const qov::atlas::atlas& a,
                             const qov::text::layout_options& o = qov::text::layout_options())
{
    qov::text::layout_result r;
    EXPECT_EQ(qov::text::layout(text.data(), text.size(), a, o, &r), status::ok);
    return r;
}

TEST(TextRealFonts, MonoAtlasAtScaleOneGivesTheFrozenRenderersPixels)
{
    fonttest::scratchdir dir;
    const std::string path = dir.file("mono.atlas");
    const std::string cmd = std::string(QOV_TEST_BIN_DIR) + "/qovmakefontatlas " +
                            fonttest::dejavu_sans + " " + fonttest::dejavu_bold + " " +
                            fonttest::dejavu_oblique + " " + fonttest::dejavu_boldoblique +
                            " 15 " + path + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    qov::atlas::atlas ours;
    ASSERT_EQ(qov::atlas::load(path.c_str(), &ours), status::ok);
    qov::font4::qovfontatlas theirs;
    ASSERT_EQ(theirs.load(path.c_str()), qov::font4::qovfont4_success);

    // One line at a time, one word a line: the old layout spaces lines and words by its own
    // line height and space width, which the new one takes from the face.
    long ink = 0;
    for (const std::string text : {"Quick,jumping", "(Wolf)&{\xC3\x86gir}", "typography:"}) {
        qov::qovimage mine;
        ASSERT_EQ(qov::text::render(lay(text, ours), ours, qov::text::raster_options(), &mine),
                  status::ok);
        qov::font4::rendertext_simple_pars pars;
        pars.textheight = (float)theirs.rendercontrol.lineheight;
        qov::font4::rendertext_simple_mesh mesh;
        ASSERT_EQ(
            qov::font4::rendertext_simple(qov::qovstring(text.c_str()), theirs, pars, &mesh),
            qov::font4::qovfont4_success);
        qov::qovimage old;
        qov::font4::rendertext_rendertoimg(&mesh, &theirs, &old);
        float xmin = 0, ymin = 0;
        ASSERT_EQ(qov::font4::rendertext_imagesize(&mesh, nullptr, nullptr, &xmin, &ymin),
                  qov::font4::rendertext_imagesize_ok);
        // The old image is cropped to the glyph boxes: its (0, 0) is the layout point (xmin,
        // ymin), and its baseline lies lineascender below the line top where ours lies base.
        const int dx = (int)xmin;
        const int dy =
            (int)ymin + ours.faces[0].ascender64 / 64 - theirs.rendercontrol.lineascender;
        for (int y = 0; y < mine.Ny; y++) {
            for (int x = 0; x < mine.Nx; x++) {
                const qov::qovpixel p = mine.get_pixel(x, y);
                const qov::qovpixel q = old.get_pixel(x - dx, y - dy);
                ASSERT_TRUE(p.a == 0 || p.a == 255) << x << "," << y;
                ASSERT_EQ(p.a, q.a) << text << ": pixel " << x << "," << y;
                ink += p.a == 255;
            }
        }
        // Nothing of the old image falls outside ours.
        long old_ink = 0;
        for (int y = 0; y < old.Ny; y++)
            for (int x = 0; x < old.Nx; x++) old_ink += old.get_pixel(x, y).a != 0;
        long inside = 0;
        for (int y = 0; y < mine.Ny; y++)
            for (int x = 0; x < mine.Nx; x++) inside += old.get_pixel(x - dx, y - dy).a != 0;
        EXPECT_EQ(inside, old_ink) << text;
    }
    EXPECT_GT(ink, 500);
}

// FreeType's anti-aliased rendering of glyph c as the atlas holds it (loaded unhinted at `em`
// pixels), its outline scaled by `factor` about the pen: what a distance field of that
// outline scaled up should reproduce. bitmap_left and bitmap_top in *left and *top.
qov::qovimage freetype_glyph(FT_Face face, unsigned int c, int em, int factor, int* left,
                             int* top)
{
    qov::qovimage img;
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)em) != 0) return img;
    if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING) != 0) return img;
    FT_Matrix m = {(FT_Fixed)factor << 16, 0, 0, (FT_Fixed)factor << 16};
    FT_Outline_Transform(&face->glyph->outline, &m);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return img;
    const FT_Bitmap& b = face->glyph->bitmap;
    *left = face->glyph->bitmap_left;
    *top = face->glyph->bitmap_top;
    img.resize((int)b.width, (int)b.rows);
    for (unsigned y = 0; y < b.rows; y++)
        for (unsigned x = 0; x < b.width; x++)
            img.set_pixel((int)x, (int)y, 255, 255, 255, b.buffer[y * b.pitch + x]);
    return img;
}

// DejaVu Sans at em px in mode, holding the ASCII characters of chars (one worker thread), on
// pages of at most page_side a side.
bool build_dejavu(int em, qov::atlas::glyph_mode mode, const std::string& chars,
                  qov::atlas::atlas* out, int page_side = 4096)
{
    qov::atlas::build_options o;
    o.faces[0].path = fonttest::dejavu_sans.c_str();
    o.size = qov::atlas::size_from_pixels(em);
    o.mode = mode;
    o.threads = 1;
    o.max_width = o.max_height = page_side;
    for (char c : chars) o.codepoints.append((uint32_t)(unsigned char)c);
    std::sort(o.codepoints.data, o.codepoints.data + o.codepoints.length);
    o.codepoints.length =
        std::unique(o.codepoints.data, o.codepoints.data + o.codepoints.length) - o.codepoints.data;
    qov::atlas::build_report report;
    return qov::atlas::build(o, out, &report) == status::ok;
}

// Where a glyph lies in the texture changes nothing on the page: a text drawn from an atlas of
// many small pages is the text drawn from one page, pixel for pixel, at 1x and scaled.
TEST(TextRealFonts, PagedAtlasDrawsAsOnePage)
{
    const std::string text = "Hello AVATAR, naive fjord; Tokyo 1234567890!";
    for (qov::atlas::glyph_mode mode : {qov::atlas::glyph_mode::aa, qov::atlas::glyph_mode::sdf}) {
        qov::atlas::atlas one, paged;
        ASSERT_TRUE(build_dejavu(40, mode, text, &one));
        ASSERT_TRUE(build_dejavu(40, mode, text, &paged, 64));
        ASSERT_EQ(one.pages.size(), 1);
        ASSERT_GT(paged.pages.size(), 4);
        for (float size : {0.0f, 64.0f}) {
            qov::text::layout_options o;
            o.size_px = size;
            qov::qovimage a, b;
            ASSERT_EQ(qov::text::render(lay(text, one, o), one, qov::text::raster_options(), &a),
                      status::ok);
            ASSERT_EQ(
                qov::text::render(lay(text, paged, o), paged, qov::text::raster_options(), &b),
                status::ok);
            ASSERT_EQ(a.Nx, b.Nx);
            ASSERT_EQ(a.Ny, b.Ny);
            EXPECT_EQ(std::memcmp(a.data, b.data, 4 * (size_t)a.Nx * a.Ny), 0) << size;
        }
    }
}

// Every distance field drawn at its own size (msdf and mtsdf read directly, the median of each
// texel) and scaled up (each channel sampled, the median after) stays close to FreeType's
// anti-aliased rendering of the outline at that size, by the sdf path's measure.
TEST(TextRealFonts, DistanceFieldsStayCloseToFreeTypeAtTheSizeDrawn)
{
    const int em = 24;
    const std::string chars = "aeRgQ&@%";
    const struct
    {
        qov::atlas::glyph_mode mode;
        int factor;
    } cases[] = {
        {qov::atlas::glyph_mode::sdf, 2},  {qov::atlas::glyph_mode::sdf, 4},
        {qov::atlas::glyph_mode::msdf, 1}, {qov::atlas::glyph_mode::msdf, 4},
        {qov::atlas::glyph_mode::mtsdf, 1}, {qov::atlas::glyph_mode::mtsdf, 4},
    };
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, fonttest::dejavu_sans.c_str(), 0, &face), 0);
    for (const auto& k : cases) {
        qov::atlas::atlas a;
        ASSERT_TRUE(build_dejavu(em, k.mode, chars, &a));
        const int factor = k.factor;
        for (char c : chars) {
            SCOPED_TRACE(std::string("'") + c + "' in mode " + std::to_string((int)k.mode) +
                         " at " + std::to_string(factor) + "x");
            qov::text::layout_options lo;
            lo.size_px = (float)(em * factor);
            const qov::text::layout_result r = lay(std::string(1, c), a, lo);
            qov::text::raster_options ro;
            ro.margin = 8;
            qov::qovimage mine;
            ASSERT_EQ(qov::text::render(r, a, ro, &mine), status::ok);
            int left = 0, top = 0;
            const qov::qovimage ft =
                freetype_glyph(face, (unsigned char)c, em, factor, &left, &top);
            ASSERT_GT(ft.Nx, 0);
            // Pen origin at (margin, margin + base x factor) in our image.
            const int ox = ro.margin + left;
            const int oy = ro.margin + (a.facts.get()->faces[0].ascender64 / 64) * factor - top;
            // Mean difference over the pixels either image inks, and the share of them more
            // than a quarter of full scale apart (corners, which a distance field rounds).
            double sum = 0;
            long n = 0, far = 0;
            for (int y = -4; y < ft.Ny + 4; y++) {
                for (int x = -4; x < ft.Nx + 4; x++) {
                    const int p = mine.get_pixel(ox + x, oy + y).a, q = ft.get_pixel(x, y).a;
                    if (p == 0 && q == 0) continue;
                    sum += std::abs(p - q);
                    far += std::abs(p - q) > 64;
                    n++;
                }
            }
            ASSERT_GT(n, 50);
            const double mean = sum / (double)n, far_share = (double)far / (double)n;
            EXPECT_LT(mean, 14.0);
            EXPECT_LT(far_share, 0.06);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(TextRealFonts, KerningOfDejaVuTightensAV)
{
    qov::atlas::build_options o;
    o.faces[0].path = fonttest::dejavu_sans.c_str();
    o.size = qov::atlas::size_from_pixels(20);
    o.threads = 1;
    for (uint32_t c : {'A', 'V', 'X'}) o.codepoints.append(c);
    qov::atlas::atlas a;
    qov::atlas::build_report report;
    ASSERT_EQ(qov::atlas::build(o, &a, &report), status::ok);
    qov::text::layout_options plain;
    plain.kerning = false;
    const qov::text::layout_result av = lay("AV", a), ax = lay("AX", a);
    const qov::text::layout_result av0 = lay("AV", a, plain), ax0 = lay("AX", a, plain);
    ASSERT_EQ(av.glyphs.length, 2);
    ASSERT_EQ(ax.glyphs.length, 2);
    EXPECT_LT(av.glyphs[1].x, av0.glyphs[1].x);
    EXPECT_LT(av.width, av0.width);
    EXPECT_EQ(ax.glyphs[1].x, ax0.glyphs[1].x);  // DejaVu Sans has no AX pair
}

// DejaVu Sans's missing-glyph box is about twice as wide as its space: three boxes in a row
// must stand side by side at the box's own advance, each drawn whole inside the image.
TEST(TextRealFonts, MissingCharactersAdvanceByTheFacesBox)
{
    const int px = 30;
    qov::atlas::atlas a;
    ASSERT_TRUE(build_dejavu(px, qov::atlas::glyph_mode::aa, " a", &a));

    // FreeType's numbers for the box (glyph 0), the space and 'a', loaded as the aa build loads.
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, fonttest::dejavu_sans.c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, px), 0);
    auto advance = [&] { return (int)((face->glyph->advance.x + 32) >> 6); };
    ASSERT_EQ(FT_Load_Char(face, ' ', FT_LOAD_RENDER), 0);
    const int space = advance();
    ASSERT_EQ(FT_Load_Char(face, 'a', FT_LOAD_RENDER), 0);
    const int a_advance = advance(), a_left = face->glyph->bitmap_left;
    ASSERT_EQ(FT_Load_Glyph(face, 0, FT_LOAD_RENDER), 0);
    const int box = advance(), box_left = face->glyph->bitmap_left;
    const int box_width = (int)face->glyph->bitmap.width;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    ASSERT_GT(box_width, space);  // the case this test is about

    // a, three CJK ideographs the atlas lacks, a.
    const qov::text::layout_result r = lay("a\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82" "a", a);
    ASSERT_EQ(r.glyphs.length, 5);
    for (int k = 1; k <= 3; k++)
        EXPECT_EQ(r.glyphs[k].x, a_advance + (k - 1) * box + box_left - a.padding) << k;
    EXPECT_EQ(r.glyphs[4].x, a_advance + 3 * box + a_left - a.padding);
    EXPECT_EQ(r.width, 2 * a_advance + 3 * box);

    // Alone, the boxes render whole: as many inked pixels as three copies of the box's
    // texture rectangle hold, none lost to overlap or to the image's edge.
    const qov::text::layout_result boxes = lay("\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82", a);
    ASSERT_EQ(boxes.glyphs.length, 3);
    const qov::atlas::rect src = boxes.glyphs[0].source;
    long box_ink = 0;
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++) box_ink += a.pages[0].image(3, src.x + x, src.y + y) > 0;
    ASSERT_GT(box_ink, 0);
    qov::qovimage img;
    ASSERT_EQ(qov::text::render(boxes, a, qov::text::raster_options(), &img), status::ok);
    long ink = 0;
    for (int y = 0; y < img.Ny; y++)
        for (int x = 0; x < img.Nx; x++) ink += img.get_pixel(x, y).a > 0;
    EXPECT_EQ(ink, 3 * box_ink);
}

}  // namespace
