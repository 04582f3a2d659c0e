#ifndef TEST_TEXT_ATLAS_HPP
#define TEST_TEXT_ATLAS_HPP

// A small hand-made font atlas with known metrics and texture for the text layout and rasterizer
// tests: cells of 20 x 30 texels, 51 to a row (a 1024 x 180 texture), lineheight 20,
// lineascender 15, spacewidth 5, tabwidth 13. The normal range covers code points 0 ... 127 like
// an atlas built from a real face: control codes have slot -1, the space a real slot with an
// empty bitmap, printable characters without a glyph slot 0 with zero metrics.

#include <cstdint>
#include <vector>

#include "font/qovcppfont4_fontatlas.hpp"

namespace qov
{
namespace font4
{
namespace testatlas
{

struct glyph
{
    unsigned int c;
    int32_t typeface;
    int32_t width, height, xbearing, ybearing, hadvance;
    int32_t slot;
};

// Glyphs of the test atlas. 'E' sits in slot 53 (column 2, row 1); 'D' fills its cell's whole
// width; 'j' has a negative x bearing.
inline std::vector<glyph> glyphs()
{
    return {
        {'A', typefacetype_normal, 8, 10, 1, 9, 9, 1},
        {'B', typefacetype_normal, 10, 10, 0, 10, 10, 2},
        {'C', typefacetype_normal, 7, 12, 5, 12, 9, 3},
        {'D', typefacetype_normal, 20, 8, 10, 8, 30, 4},
        {'E', typefacetype_normal, 8, 10, 1, 9, 9, 53},
        {'H', typefacetype_normal, 9, 11, 1, 11, 11, 5},
        {'i', typefacetype_normal, 1, 11, 1, 11, 4, 6},
        {'j', typefacetype_normal, 4, 14, -1, 11, 4, 7},
        {'A', typefacetype_bold, 9, 10, 1, 9, 10, 8},
        {32, typefacetype_normal, 0, 0, 0, 0, 5, 9},
    };
}

// Ink pattern of glyph c at bitmap pixel (x, y): mostly set, with a few holes so that a shifted
// or mirrored copy differs.
inline bool ink(unsigned int c, int x, int y) { return (x * 7 + y * 3 + (int)c) % 4 != 0; }

inline qovglyphmetrics metrics_of(const glyph& g)
{
    qovglyphmetrics m;
    m.haschar = glyph_rendered;
    m.width = g.width;
    m.height = g.height;
    m.xbearing = g.xbearing;
    m.ybearing = g.ybearing;
    m.hadvance = g.hadvance;
    return m;
}

inline qovfontatlas_glyphrange empty_range(int32_t typeface, int32_t cmin, int32_t cmax)
{
    qovfontatlas_glyphrange r;
    r.charheight = 15;
    r.typefacetype = typeface;
    r.charindmin = cmin;
    r.charindmax = cmax;
    r.slots.resize(cmax - cmin);
    r.gmetrics.resize(cmax - cmin);
    for (int32_t i = 0; i < cmax - cmin; i++) {
        const bool blank = font4_whitespacenochar((unsigned int)(cmin + i));
        r.slots[i] = blank ? -1 : 0;
        r.gmetrics[i].haschar = glyph_missing;
    }
    return r;
}

// Stamps the ink pattern of g into its cell, as the atlas build would.
inline void stamp(qovfontatlas* atlas, const glyph& g)
{
    const int cx = (g.slot % atlas->Ncols) * atlas->TNx;
    const int cy = (g.slot / atlas->Ncols) * atlas->TNy;
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++)
            if (ink(g.c, x, y)) atlas->texture.set_pixel(cx + x, cy + y, 255, 255, 255, 255);
}

inline qovfontatlas make()
{
    qovfontatlas atlas;
    atlas.charheight = 15;
    atlas.Ncols = 51;
    atlas.Nrows = 6;
    atlas.TNx = 20;
    atlas.TNy = 30;
    atlas.Nglyphs = 54;
    atlas.Nfilled = 54;
    atlas.rendercontrol.spacewidth = 5;
    atlas.rendercontrol.tabwidth = 13;
    atlas.rendercontrol.lineheight = 20;
    atlas.rendercontrol.lineascender = 15;
    atlas.texture.resize(1024, 180);
    atlas.ranges.append(empty_range(typefacetype_normal, 0, 128));
    atlas.ranges.append(empty_range(typefacetype_bold, 64, 91));
    for (const glyph& g : glyphs()) {
        qovfontatlas_glyphrange& r = atlas.ranges[g.typeface == typefacetype_bold ? 1 : 0];
        r.slots[g.c - r.charindmin] = g.slot;
        r.gmetrics[g.c - r.charindmin] = metrics_of(g);
        stamp(&atlas, g);
    }
    return atlas;
}

inline glyph find(unsigned int c, int32_t typeface = typefacetype_normal)
{
    for (const glyph& g : glyphs())
        if (g.c == c && g.typeface == typeface) return g;
    return glyph{c, typeface, 0, 0, 0, 0, 0, -1};
}

}  // namespace testatlas
}  // namespace font4
}  // namespace qov

#endif
