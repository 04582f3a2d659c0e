// The CPU rasterizer: exact coverage at scale 1, bilinear sampling when scaled, the sdf ramp,
// the median of multi-channel fields, source-over blending, and the size limit, on hand-made
// textures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "font/text/raster.hpp"
#include "tests/text/texttest_atlas.hpp"

namespace
{

using qov::atlas::status;
using qov::text::layout_result;
using qov::text::placed_glyph;
using qov::text::raster_options;

qov::qovpixel pixel(const qov::qovimage& img, int x, int y) { return img.get_pixel(x, y); }

TEST(TextRaster, AaGlyphAtScaleOneIsItsCoverageTimesTheColour)
{
    const qov::atlas::atlas a = texttest::make();
    layout_result r;
    ASSERT_EQ(qov::text::layout("a", 1, a, qov::text::layout_options(), &r), status::ok);
    for (int alpha : {255, 128}) {
        raster_options o;
        o.color[0] = 200, o.color[1] = 100, o.color[2] = 50, o.color[3] = (unsigned char)alpha;
        o.margin = 3;
        qov::qovimage img;
        ASSERT_EQ(qov::text::render(r, a, o, &img), status::ok);
        ASSERT_EQ(img.Nx, 10 + 6);
        ASSERT_EQ(img.Ny, 24 + 6);
        // 'a' (glyph 0): pen 0, bitmap at x 0, y base - ybearing = 6, then the margin.
        int inked = 0;
        for (int y = 0; y < img.Ny; y++) {
            for (int x = 0; x < img.Nx; x++) {
                const int bx = x - 3, by = y - 3 - 6;
                const bool in = bx >= 0 && bx < 8 && by >= 0 && by < 10;
                const qov::qovpixel p = pixel(img, x, y);
                if (!in) {
                    EXPECT_EQ(p.a, 0) << x << "," << y;
                    continue;
                }
                const double cov = texttest::coverage(0, bx, by);
                const int want_a = (int)std::lround(alpha * cov / 255.0);
                EXPECT_EQ(p.a, want_a) << x << "," << y;
                if (want_a > 0) {
                    EXPECT_EQ(p.r, 200);
                    EXPECT_EQ(p.g, 100);
                    EXPECT_EQ(p.b, 50);
                    inked++;
                }
            }
        }
        EXPECT_GT(inked, 70);
    }
}

// A one-glyph layout of rectangle `src` drawn as a w x h quad at (x, y).
layout_result one_quad(qov::atlas::rect src, float x, float y, float w, float h, float scale)
{
    layout_result r;
    r.glyphs.resize(1);
    r.glyphs[0] = placed_glyph{x, y, w, h, src};
    r.lines = 1;
    r.width = w;
    r.line_height = h;
    r.scale = scale;
    return r;
}

// A texture of `side` x `side` texels of alpha `fill`, white.
qov::atlas::atlas texture_atlas(int side, unsigned char fill, qov::atlas::glyph_mode mode)
{
    qov::atlas::atlas a;
    a.mode = mode;
    a.pages.resize(1);
    a.pages[0].image.resize(side, side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) a.pages[0].image.set_pixel(x, y, 255, 255, 255, fill);
    return a;
}

TEST(TextRaster, BilinearScalingOfATwoByTwoTexture)
{
    // Rectangle (1, 1, 2, 2) holds one lit texel at its top-left; everything around it is lit
    // too (alpha 200), which must not bleed in: outside the rectangle counts as 0.
    qov::atlas::atlas a = texture_atlas(4, 200, qov::atlas::glyph_mode::aa);
    a.pages[0].image.set_pixel(1, 1, 255, 255, 255, 255);
    a.pages[0].image.set_pixel(2, 1, 255, 255, 255, 0);
    a.pages[0].image.set_pixel(1, 2, 255, 255, 255, 0);
    a.pages[0].image.set_pixel(2, 2, 255, 255, 255, 0);
    const layout_result r = one_quad({1, 1, 2, 2}, 0, 0, 4, 4, 2.0f);
    qov::qovimage img;
    ASSERT_EQ(qov::text::render(r, a, raster_options(), &img), status::ok);
    ASSERT_EQ(img.Nx, 4);
    ASSERT_EQ(img.Ny, 4);
    // Pixel centres fall at texel coordinates -0.25, 0.25, 0.75, 1.25: the lit texel's weight
    // along each axis is 0.75, 0.75, 0.25, 0.
    const double w[4] = {0.75, 0.75, 0.25, 0.0};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(pixel(img, x, y).a, (int)std::lround(255 * w[x] * w[y])) << x << "," << y;
}

TEST(TextRaster, SdfRampIsOneOutputPixelWide)
{
    // spread 4: 32 levels a pixel. At scale 1 the ramp runs from 112 to 144.
    const int values[] = {100, 112, 120, 128, 136, 144, 200};
    const int want[] = {0, 0, 64, 128, 191, 255, 255};
    for (int k = 0; k < 7; k++) {
        qov::atlas::atlas a =
            texture_atlas(1, (unsigned char)values[k], qov::atlas::glyph_mode::sdf);
        a.spread = 4;
        qov::qovimage img;
        ASSERT_EQ(qov::text::render(one_quad({0, 0, 1, 1}, 0, 0, 1, 1, 1.0f), a,
                                    raster_options(), &img),
                  status::ok);
        EXPECT_EQ(pixel(img, 0, 0).a, want[k]) << "value " << values[k];
    }
    // At scale 2 a texture level is worth twice the distance: 124 is a quarter pixel inside
    // the ramp's lower end (120 ... 136).
    qov::atlas::atlas a = texture_atlas(4, 124, qov::atlas::glyph_mode::sdf);
    a.spread = 4;
    qov::qovimage img;
    ASSERT_EQ(qov::text::render(one_quad({0, 0, 4, 4}, 0, 0, 8, 8, 2.0f), a, raster_options(),
                                &img),
              status::ok);
    for (int y = 1; y < 7; y++)
        for (int x = 1; x < 7; x++) EXPECT_EQ(pixel(img, x, y).a, 64) << x << "," << y;
}

// A square corner in a multi-channel field: the shape {u < 3, v > 3} over a 6 x 6 texel
// rectangle (u, v in texels, v down, texel centres at halves). Red holds the signed distance
// to the vertical edge's line, blue to the horizontal edge's, green the nearer of the two, as
// a generator colours the two edges of a corner: the channels differ, and only their median,
// min(red, blue), is the corner's distance. Red and blue are linear, so each sampled on its
// own is exact, and the median of the samples draws the corner square at any scale; the
// median of each texel, sampled, would round it off. Drawn 1:1 (texels read directly) and 8x
// (sampled); mtsdf's alpha, the true distance, is set to 0 here and must not be read.
TEST(TextRaster, MultiChannelMedianOfSampledChannelsKeepsACornerSquare)
{
    const int side = 6;
    const double corner = 3.0;
    // spread 4: 32 levels a pixel, so every texel's distance (a multiple of 1/2) is exact.
    auto level = [](double d) { return (unsigned char)(128 + 32 * d); };
    auto shape = [&](double u, double v) { return std::min(corner - u, v - corner); };
    for (qov::atlas::glyph_mode mode :
         {qov::atlas::glyph_mode::msdf, qov::atlas::glyph_mode::mtsdf}) {
        qov::atlas::atlas a = texture_atlas(side, 0, mode);
        a.spread = 4;
        double median[side][side];  // the texels' medians, in pixels of distance
        for (int j = 0; j < side; j++)
            for (int i = 0; i < side; i++) {
                const double red = corner - (i + 0.5), blue = (j + 0.5) - corner;
                median[j][i] = std::min(red, blue);
                a.pages[0].image.set_pixel(i, j, level(red), level(median[j][i]), level(blue),
                                           mode == qov::atlas::glyph_mode::msdf ? 255 : 0);
            }
        for (int scale : {1, 8}) {
            SCOPED_TRACE(std::to_string((int)mode) + " at " + std::to_string(scale) + "x");
            const int n = side * scale;
            qov::qovimage img;
            ASSERT_EQ(qov::text::render(one_quad({0, 0, side, side}, 0, 0, (float)n, (float)n,
                                                 (float)scale),
                                        a, raster_options(), &img),
                      status::ok);
            // The documented ramp: one output pixel wide, centred on the outline.
            auto coverage = [&](double d) { return std::clamp(d * scale + 0.5, 0.0, 1.0); };
            long checked = 0, rounded_apart = 0;
            for (int py = 0; py < n; py++)
                for (int px = 0; px < n; px++) {
                    const double u = (px + 0.5) / scale, v = (py + 0.5) / scale;
                    // Between the outer texels' centres only: past them the rectangle's
                    // outside (all 0) is sampled too.
                    if (u < 0.5 || v < 0.5 || u > side - 0.5 || v > side - 0.5) continue;
                    const double want = 255 * coverage(shape(u, v));
                    EXPECT_NEAR(pixel(img, px, py).a, want, 1.0) << px << "," << py;
                    checked++;
                    // The texels' medians sampled: what this test tells apart.
                    const int i = std::min((int)(u - 0.5), side - 2);
                    const int j = std::min((int)(v - 0.5), side - 2);
                    const double fx = u - 0.5 - i, fy = v - 0.5 - j;
                    const double rounded =
                        (median[j][i] * (1 - fx) + median[j][i + 1] * fx) * (1 - fy) +
                        (median[j + 1][i] * (1 - fx) + median[j + 1][i + 1] * fx) * fy;
                    rounded_apart += std::fabs(255 * coverage(rounded) - want) > 64;
                }
            EXPECT_GT(checked, (n - scale) * (n - scale) / 2);
            if (scale > 1) {
                EXPECT_GT(rounded_apart, 3);
            }
        }
    }
}

// Source over, in doubles, rounded to bytes after each glyph as an 8-bit image stores it.
void reference_over(double dst[4], const unsigned char color[4], double cov)
{
    const double sa = color[3] / 255.0 * cov / 255.0, da = dst[3] / 255.0;
    const double oa = sa + da * (1 - sa);
    for (int c = 0; c < 3; c++)
        dst[c] = oa > 0 ? std::round((color[c] * sa + dst[c] * da * (1 - sa)) / oa) : 0;
    dst[3] = std::round(oa * 255);
}

TEST(TextRaster, OverlappingGlyphsBlendSourceOver)
{
    const qov::atlas::atlas a = texttest::make();
    // 'a' and 'b' (slots 1 and 2) overlapping by most of their area.
    layout_result r;
    r.glyphs.resize(2);
    r.glyphs[0] = placed_glyph{0, 0, 10, 12, a.rects[1]};
    r.glyphs[1] = placed_glyph{3, 2, 10, 12, a.rects[2]};
    r.lines = 1;
    r.width = 13;
    r.line_height = 14;
    for (const unsigned char bg_alpha : {0, 100, 255}) {
        raster_options o;
        const unsigned char color[4] = {255, 40, 0, 180};
        std::memcpy(o.color, color, 4);
        o.background[2] = 255;
        o.background[3] = bg_alpha;
        qov::qovimage img;
        ASSERT_EQ(qov::text::render(r, a, o, &img), status::ok);
        int both = 0;
        for (int y = 0; y < img.Ny; y++) {
            for (int x = 0; x < img.Nx; x++) {
                double want[4] = {0, 0, 255, (double)bg_alpha};
                int layers = 0;
                for (int g = 0; g < 2; g++) {
                    const int bx = x - (int)r.glyphs[g].x - 1, by = y - (int)r.glyphs[g].y - 1;
                    if (bx < 0 || bx >= 8 || by < 0 || by >= 10) continue;
                    reference_over(want, color, texttest::coverage(g, bx, by));
                    layers++;
                }
                both += layers == 2;
                const qov::qovpixel p = pixel(img, x, y);
                const int got[4] = {p.r, p.g, p.b, p.a};
                for (int c = 0; c < 4; c++) {
                    if (c < 3 && want[3] == 0) continue;  // colour of a transparent pixel
                    EXPECT_NEAR(got[c], want[c], 1.0)
                        << "pixel " << x << "," << y << " channel " << c << " bg " << (int)bg_alpha;
                }
            }
        }
        EXPECT_GT(both, 30);
    }
}

TEST(TextRaster, ImagesOf2To31BytesAreRefusedBeforeAllocating)
{
    layout_result r;
    r.lines = 1;
    r.line_height = 32768;
    r.width = 16384;  // 4 x 16384 x 32768 = 2^31
    int32_t w = 0, h = 0;
    EXPECT_EQ(qov::text::image_size(r, 0, &w, &h), status::too_large);
    r.line_height = 32767;
    EXPECT_EQ(qov::text::image_size(r, 0, &w, &h), status::ok);
    EXPECT_EQ(w, 16384);
    EXPECT_EQ(h, 32767);
    EXPECT_EQ(qov::text::image_size(r, 1, &w, &h), status::too_large);  // the margin counts
    // Far past the limit: refused, and the image passed in is left as it was.
    r.lines = 1000000;
    qov::qovimage img;
    ASSERT_EQ(img.resize(3, 2), qov::qovimage_success);
    EXPECT_EQ(qov::text::render(r, texttest::make(), raster_options(), &img), status::too_large);
    EXPECT_EQ(img.Nx, 3);
    EXPECT_EQ(img.Ny, 2);
}

}  // namespace
