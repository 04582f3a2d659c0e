#ifndef QOV_TESTS_COLOR_REFERENCE_HPP
#define QOV_TESTS_COLOR_REFERENCE_HPP

// A colour glyph as a user of FreeType makes it: a bitmap-only face at its strike nearest above
// the size (else the largest), scaled by size / strike; a scalable face set to the size, its
// palette selected and its foreground white; the glyph loaded with FT_LOAD_COLOR and rendered,
// its premultiplied BGRA accumulated into the output pixels each source pixel overlaps
// (weight: the overlap's area in output pixels), then made straight RGBA.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "font/atlas/resolved.hpp"
#include "font/builder/builder.hpp"

namespace qov
{
namespace testing_builder
{

inline const std::string& emoji_font()
{
    static const std::string p = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    return p;
}

// The fonts tests/builder/make_color_fonts.py writes at build time.
inline std::string color_font(const char* name)
{
    return std::string(QOV_COLOR_FONTS) + "/" + name;
}

// One glyph as the reference makes it: straight RGBA, width x height, and its metrics.
struct color_glyph
{
    int width = 0, height = 0, left = 0, top = 0;
    int64_t advance64 = 0;
    bool bgra = false;  // FreeType gave colour (else grey coverage, taken as white)
    std::vector<unsigned char> rgba;
};

class color_face
{
  public:
    color_face(const std::string& path, int px, int palette = 0)
    {
        FT_Init_FreeType(&library);
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
            face = nullptr;
            return;
        }
        if (FT_IS_SCALABLE(face)) {
            FT_Palette_Data data;
            if (FT_Palette_Data_Get(face, &data) == 0 && data.num_palettes > 0) {
                if (FT_Palette_Select(face, (FT_UShort)palette, nullptr) != 0) return;
                const FT_Color white = {255, 255, 255, 255};
                FT_Palette_Set_Foreground_Color(face, white);
            }
            if (FT_Set_Pixel_Sizes(face, 0, px) != 0) return;
            scale = 1;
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
    ~color_face()
    {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    color_face(const color_face&) = delete;
    color_face& operator=(const color_face&) = delete;

    color_glyph render(uint32_t c) const
    {
        color_glyph g;
        if (FT_Load_Char(face, c, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) return g;
        const FT_Bitmap& b = face->glyph->bitmap;
        g.bgra = b.pixel_mode == FT_PIXEL_MODE_BGRA;
        if (!g.bgra && b.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
        g.width = (int)std::ceil(b.width * scale - 1e-9);
        g.height = (int)std::ceil(b.rows * scale - 1e-9);
        g.left = (int)std::lround(face->glyph->bitmap_left * scale);
        g.top = (int)std::lround(face->glyph->bitmap_top * scale);
        g.advance64 = std::llround(face->glyph->advance.x * scale);
        std::vector<double> sum((size_t)g.width * g.height * 4, 0.0);
        for (unsigned sy = 0; sy < b.rows; sy++)
            for (unsigned sx = 0; sx < b.width; sx++) {
                unsigned char rgba[4];
                if (g.bgra) {
                    const unsigned char* p = b.buffer + (long)sy * b.pitch + 4 * sx;
                    rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3];
                } else {  // coverage as premultiplied white
                    std::fill(rgba, rgba + 4, b.buffer[(long)sy * b.pitch + sx]);
                }
                const double x0 = sx * scale, x1 = (sx + 1) * scale;
                const double y0 = sy * scale, y1 = (sy + 1) * scale;
                for (int oy = (int)y0; oy < g.height && oy < y1; oy++)
                    for (int ox = (int)x0; ox < g.width && ox < x1; ox++) {
                        const double wx = std::min(x1, ox + 1.0) - std::max(x0, (double)ox);
                        const double wy = std::min(y1, oy + 1.0) - std::max(y0, (double)oy);
                        double* s = &sum[((size_t)oy * g.width + ox) * 4];
                        for (int k = 0; k < 4; k++) s[k] += wx * wy * rgba[k];
                    }
            }
        for (size_t i = 0; i < sum.size(); i += 4) {
            const double a = sum[i + 3];
            for (int k = 0; k < 3; k++) {
                const double straight = !g.bgra ? 255 : a > 0 ? std::floor(sum[i + k] * 255 / a + 0.5) : 0;
                g.rgba.push_back((unsigned char)std::min(255.0, straight));
            }
            g.rgba.push_back((unsigned char)std::floor(a + 0.5));
        }
        return g;
    }

    FT_Face face = nullptr;
    FT_Library library = nullptr;
    double scale = 0;  // 0: the face or its size could not be set up
};

inline atlas::build_options color_options(const char* path, atlas::glyph_mode mode, int px)
{
    atlas::build_options o;
    o.faces[0].path = path;
    o.mode = mode;
    o.size = atlas::size_from_pixels(px);
    o.threads = 2;
    return o;
}

inline const atlas::resolved_glyph* find_glyph(const atlas::atlas& a, uint32_t c)
{
    const qovarray<atlas::resolved_glyph>& gs = a.facts.get()->faces[0].glyphs;
    for (long i = 0; i < gs.length; i++)
        if (gs[i].code == c) return &gs[i];
    return nullptr;
}

// The texel of a glyph's pixel (x, y) of channel ch: inside the padding of its rectangle.
inline int texel(const atlas::atlas& a, const atlas::resolved_glyph& g, int ch, int x, int y)
{
    return a.pages[g.box.page].image(ch, g.box.x + a.padding + x, g.box.y + a.padding + y);
}

// Every channel of glyph g's pixels in a against the reference: the values more than 1 apart.
inline long texels_off(const atlas::atlas& a, const atlas::resolved_glyph& g,
                       const color_glyph& want)
{
    long off = 0;
    for (int y = 0; y < want.height; y++)
        for (int x = 0; x < want.width; x++)
            for (int ch = 0; ch < 4; ch++)
                off += std::abs(texel(a, g, ch, x, y) -
                                want.rgba[((size_t)y * want.width + x) * 4 + ch]) > 1;
    return off;
}

}  // namespace testing_builder
}  // namespace qov

#endif
