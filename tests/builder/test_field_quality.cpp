// Distance fields of real glyphs drawn magnified, as a renderer draws them (channels
// interpolated between texels, the median, a coverage ramp one output pixel wide), against
// FreeType's own anti-aliased rendering of the same outline at that magnification.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "font/builder/ft_outline.hpp"
#include "font/sdf/distance_field.hpp"
#include "font/sdf/multi_channel.hpp"

namespace qov
{
namespace
{

const int field_px = 24;  // the size the fields are made at
const int spread = 4;

struct errors
{
    std::vector<double> all;  // |ours - FreeType| per pixel either inks
    long seams = 0;           // pixels deep inside that we draw under 3/4

    double mean() const
    {
        double s = 0;
        for (double e : all) s += e;
        return all.empty() ? 0 : s / (double)all.size();
    }
    double percentile99()
    {
        if (all.empty()) return 0;
        std::sort(all.begin(), all.end());
        return all[(size_t)((double)(all.size() - 1) * 0.99)];
    }
};

// Bilinear sample of channel q at texel coordinates (u, w), clamped to the field.
double sample(const std::vector<unsigned char>& f, int w, int h, int channels, int q, double u,
              double v)
{
    u = std::min(std::max(u, 0.0), (double)w - 1);
    v = std::min(std::max(v, 0.0), (double)h - 1);
    const int i = std::min((int)u, w - 2 < 0 ? 0 : w - 2), j = std::min((int)v, h - 2 < 0 ? 0 : h - 2);
    const double fu = u - i, fv = v - j;
    auto t = [&](int a, int b) {
        a = std::min(a, w - 1);
        b = std::min(b, h - 1);
        return (double)f[((size_t)b * w + a) * channels + q];
    };
    return (t(i, j) * (1 - fu) + t(i + 1, j) * fu) * (1 - fv) +
           (t(i, j + 1) * (1 - fu) + t(i + 1, j + 1) * fu) * fv;
}

// FreeType fills the pixel and every pixel up to `reach` away: one texel of the field from
// the outline, where only a seam could draw less.
bool deep_inside(const std::vector<unsigned char>& ft, int w, int h, int x, int y, int reach)
{
    for (int dy = -reach; dy <= reach; dy += reach) {
        for (int dx = -reach; dx <= reach; dx += reach) {
            const int a = x + dx, b = y + dy;
            if (a < 0 || b < 0 || a >= w || b >= h || ft[(size_t)b * w + a] != 255) return false;
        }
    }
    return true;
}

// Draws the glyph loaded in `face` at `scale` from a field of `channels` (1: sdf, 3: msdf)
// and from FreeType, and adds the differences to e.
void compare(FT_Face face, int channels, int scale, errors* e)
{
    const FT_Outline& outline = face->glyph->outline;
    atlas::field_box box;
    sdf::outline o;
    if (outline.n_contours <= 0 || !atlas::field_box_of(outline, spread, &box)) return;
    ASSERT_EQ(atlas::outline_of(outline, &o), atlas::status::ok);
    std::vector<unsigned char> f((size_t)box.width * box.height * channels);
    if (channels == 1) {
        sdf::field_options opt;
        opt.spread = spread;
        ASSERT_EQ(sdf::signed_distance_field(o, box.left, box.top, box.width, box.height, opt,
                                             f.data()),
                  sdf::status::ok);
    } else {
        sdf::multi_channel_options opt;
        opt.spread = spread;
        ASSERT_EQ(sdf::multi_channel_field(o, box.left, box.top, box.width, box.height, opt,
                                           f.data()),
                  sdf::status::ok);
    }
    // FreeType's rendering of the same outline, scaled and moved so that the field's box
    // becomes the bitmap.
    const int W = box.width * scale, H = box.height * scale;
    std::vector<unsigned char> ft((size_t)W * H, 0);
    FT_Outline copy;
    ASSERT_EQ(FT_Outline_New(face->glyph->library, outline.n_points, outline.n_contours, &copy), 0);
    FT_Outline_Copy(&outline, &copy);
    for (int k = 0; k < copy.n_points; k++) {
        copy.points[k].x = (copy.points[k].x - box.left * 64) * scale;
        copy.points[k].y = (copy.points[k].y - (box.top - box.height) * 64) * scale;
    }
    FT_Bitmap bm = {};
    bm.rows = (unsigned)H;
    bm.width = (unsigned)W;
    bm.pitch = -W;  // bottom-up: row 0 of memory is the bottom row
    bm.buffer = ft.data();
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params = {};
    params.target = &bm;
    params.flags = FT_RASTER_FLAG_AA;
    const FT_Error rendered = FT_Outline_Render(face->glyph->library, &copy, &params);
    FT_Outline_Done(face->glyph->library, &copy);
    ASSERT_EQ(rendered, 0);
    for (int J = 0; J < H; J++) {
        for (int I = 0; I < W; I++) {
            const double u = (I + 0.5) / scale - 0.5, v = (J + 0.5) / scale - 0.5;
            double c[3];
            for (int q = 0; q < channels; q++)
                c[q] = sample(f, box.width, box.height, channels, q, u, v);
            const double value =
                channels == 1 ? c[0]
                              : std::max(std::min(c[0], c[1]), std::min(std::max(c[0], c[1]), c[2]));
            const double ours =
                std::min(1.0, std::max(0.0, (value - 128) / 128 * spread * scale + 0.5));
            // Memory row 0 is the bottom (negative pitch), the field's row 0 the top.
            const double theirs = ft[(size_t)(H - 1 - J) * W + I] / 255.0;
            if (ours == 0 && theirs == 0) continue;
            e->all.push_back(std::fabs(ours - theirs));
            e->seams += ours < 0.75 && deep_inside(ft, W, H, I, H - 1 - J, scale);
        }
    }
}

struct font_case
{
    const char* name;
    const char* path;
    const char* text;
};

const font_case fonts[] = {
    {"TrueType quadratics", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "HTlEAMWkxz49&@gaeRS"},
    {"CFF cubics", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
     "HTlEAMWkxz49&@gaeRS"},
    // The default instance of a variable font draws these from overlapping contours.
    {"overlapping contours", "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf",
     "#&+4GQRefkt<>{}"},
};

TEST(FieldQuality, MagnifiedFieldsFollowFreeTypesRendering)
{
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const font_case& fc : fonts) {
        FT_Face face;
        if (FT_New_Face(lib, fc.path, 0, &face) != 0) {
            ADD_FAILURE() << fc.path << " missing: scripts/setup.sh installs it";
            continue;
        }
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, field_px), 0);
        for (int scale : {1, 4, 8}) {
            errors single, multi;
            for (const char* c = fc.text; *c; c++) {
                ASSERT_EQ(FT_Load_Char(face, (FT_ULong)*c, FT_LOAD_NO_HINTING), 0);
                compare(face, 1, scale, &single);
                compare(face, 3, scale, &multi);
            }
            SCOPED_TRACE(testing::Message() << fc.name << " at " << scale << "x");
            const double sm = single.mean(), mm = multi.mean();
            const double s99 = single.percentile99(), m99 = multi.percentile99();
            std::printf("%-22s %dx  sdf mean %.4f p99 %.3f   msdf mean %.4f p99 %.3f\n", fc.name,
                        scale, sm, s99, mm, m99);
            // Both draw the outline where FreeType does: on average within a few levels.
            EXPECT_LT(sm, 0.04);
            EXPECT_LT(mm, 0.04);
            // Magnified, one channel rounds the corners and three keep them.
            if (scale > 1) {
                EXPECT_LT(m99, s99);
                EXPECT_LE(mm, sm);
            }
            EXPECT_EQ(single.seams, 0);
            EXPECT_EQ(multi.seams, 0);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

}  // namespace
}  // namespace qov
