#ifndef TEXTTEST_ATLAS_HPP
#define TEXTTEST_ATLAS_HPP

// A hand-made aa atlas with round numbers, so that expected positions can be worked out by hand:
// em 20 px, padding 1, base (ascender) 16, line height 24, space advance 10. Lower-case a ... h
// advance 10 with 8 x 10 bitmaps at xbearing 0, ybearing 10, so their pens are multiples of 10.
// Upper-case letters carry the kerning pairs. The bold face holds only 'a'. Slot 0 is the
// no-char box. Slot s has the rectangle (12 s, 0, w + 2, h + 2).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "font/atlas/atlas.hpp"
#include "font/text/layout.hpp"
#include "tests/font/test_text_atlas.hpp"

namespace texttest
{

using qov::atlas::atlas;
using qov::font4::qovglyphmetrics;

struct glyph_def
{
    uint32_t c;
    int32_t face;
    int32_t width, height, xbearing, ybearing, advance;
};

const int32_t padding = 1;
const int32_t base = 16;
const int32_t line_height = 24;
const int32_t space_advance = 10;

inline std::vector<glyph_def> glyph_defs()
{
    std::vector<glyph_def> g;
    for (uint32_t c = 'a'; c <= 'h'; c++) g.push_back({c, 0, 8, 10, 0, 10, 10});
    for (uint32_t c : {'A', 'V', 'X', 'B', 'C', 'D', 'E', 'F'})
        g.push_back({c, 0, 9, 12, 1, 12, 11});
    g.push_back({'a', 1, 9, 10, 0, 10, 12});  // bold
    return g;
}

// Coverage of bitmap pixel (x, y) of glyph number k: varied, never 0, so every pixel shows.
inline unsigned char coverage(int k, int x, int y)
{
    return (unsigned char)(1 + (k * 37 + x * 29 + y * 13) % 255);
}

inline qovglyphmetrics metrics(const glyph_def& d)
{
    return qov::font4::testatlas::metrics_of(
        {d.c, d.face, d.width, d.height, d.xbearing, d.ybearing, d.advance, 0});
}

inline qov::font4::qovfontatlas_glyphrange range(int32_t face, int32_t lo, int32_t hi)
{
    qov::font4::qovfontatlas_glyphrange r;
    r.typefacetype = face;
    r.charindmin = lo;
    r.charindmax = hi;
    r.slots.resize(hi - lo);
    r.gmetrics.resize(hi - lo);
    for (int32_t i = 0; i < hi - lo; i++) {
        r.slots[i] = 0;
        r.gmetrics[i].haschar = qov::font4::glyph_missing;
    }
    return r;
}

inline void add_face(atlas* a, int32_t face)
{
    qov::atlas::face_info f;
    f.typeface = face;
    f.ascender64 = base * 64;
    f.descender64 = -6 * 64;
    f.lineheight64 = line_height * 64;
    a->faces.append(f);
}

// The atlas; kerning: AV -2.5 px, BC +1.5, CD -0.5, DE +0.48, EF -1.5 (26.6 amounts).
inline atlas make(bool nochar = true)
{
    atlas a;
    a.mode = qov::atlas::glyph_mode::aa;
    a.padding = padding;
    a.em64 = 20 * 64;
    a.base.rendercontrol.lineheight = line_height;
    a.base.rendercontrol.lineascender = base;
    a.base.rendercontrol.spacewidth = space_advance;
    a.base.use_nochar = nochar ? 1 : 0;
    a.base.nocharmetrics = metrics({0, 0, 6, 8, 1, 8, 7});
    a.base.ranges.append(range(0, 32, 128));
    a.base.ranges.append(range(1, 32, 128));
    const std::vector<glyph_def> defs = glyph_defs();
    const int nslots = (int)defs.size() + 1;
    a.base.Nglyphs = a.base.Nfilled = nslots;
    a.pages.resize(1);
    a.pages[0].image.resize(12 * nslots, 16);
    for (int y = 0; y < 16; y++)  // white everywhere, the value in alpha, as atlases store it
        for (int x = 0; x < 12 * nslots; x++) a.pages[0].image.set_pixel(x, y, 255, 255, 255, 0);
    a.rects.resize(nslots);
    a.rects[0] = {0, 0, 8, 10};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 6; x++) a.pages[0].image.set_pixel(1 + x, 1 + y, 255, 255, 255, 255);
    for (int k = 0; k < (int)defs.size(); k++) {
        const glyph_def& d = defs[k];
        const int slot = k + 1;
        a.rects[slot] = {12 * slot, 0, d.width + 2, d.height + 2};
        for (int y = 0; y < d.height; y++)
            for (int x = 0; x < d.width; x++)
                a.pages[0].image.set_pixel(12 * slot + 1 + x, 1 + y, 255, 255, 255,
                                         coverage(k, x, y));
        qov::font4::qovfontatlas_glyphrange& r = a.base.ranges[d.face];
        r.slots[d.c - 32] = slot;
        r.gmetrics[d.c - 32] = metrics(d);
    }
    // The space: no glyph needed.
    qov::font4::qovfontatlas_glyphrange& r = a.base.ranges[0];
    r.slots[0] = -1;
    r.gmetrics[0] = metrics({' ', 0, 0, 0, 0, 0, space_advance});
    add_face(&a, 0);
    add_face(&a, 1);
    const int32_t pairs[][3] = {{'A', 'V', -160}, {'B', 'C', 96}, {'C', 'D', -32},
                                {'D', 'E', 31},   {'E', 'F', -96}};
    for (const auto& p : pairs) {
        qov::atlas::kern_pair k;
        k.typeface = 0;
        k.left = (uint32_t)p[0];
        k.right = (uint32_t)p[1];
        k.amount64 = p[2];
        a.kerning.append(k);
    }
    return a;
}

// Which character (and face) a source rectangle belongs to: slot 0 is '?' (the no-char box).
inline std::string char_of(const qov::atlas::rect& r, int32_t* face = nullptr)
{
    const int slot = r.x / 12;
    if (face != nullptr) *face = 0;
    if (slot == 0) return "?";
    const glyph_def d = glyph_defs()[slot - 1];
    if (face != nullptr) *face = d.face;
    return std::string(1, (char)d.c);
}

// The lines of a layout of lower-case text at scale 1, rebuilt from the glyph positions: a
// glyph at x sits at column x / 10 of line (y - base + 10 + 1) / 24; spaces fill the gaps.
inline std::vector<std::string> lines_of(const qov::text::layout_result& r)
{
    std::vector<std::string> lines(r.lines);
    for (long i = 0; i < r.glyphs.length; i++) {
        const qov::text::placed_glyph& g = r.glyphs[i];
        const int line = ((int)g.y - (base - 10 - padding)) / line_height;
        const int col = ((int)g.x + padding) / 10;
        if (line < 0 || line >= r.lines) return {"glyph outside the lines"};
        std::string& s = lines[line];
        if ((int)s.size() <= col) s.resize(col + 1, ' ');
        s[col] = char_of(g.source)[0];
    }
    return lines;
}

}  // namespace texttest

#endif
