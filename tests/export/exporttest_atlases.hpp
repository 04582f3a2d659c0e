#ifndef EXPORTTEST_ATLASES_HPP
#define EXPORTTEST_ATLASES_HPP

// Atlases for the export tests, made by hand so that every expected number can be worked out
// on paper: em 10 px, padding 1, ascender 8, line height 12, a space, a glyph below the
// baseline with a negative bearing, a missing code point and kerning that rounds every way.

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "font/atlas/atlas.hpp"
#include "tests/font/fonttest_atlases.hpp"
#include "tests/font/fonttest_util.hpp"

namespace exporttest
{

using namespace qov;

using fonttest::metrics;

template <typename T> qovarray<T> array(std::initializer_list<T> items)
{
    qovarray<T> a;
    for (const T& t : items) a.append(t);
    return a;
}

inline atlas::face_info face(int32_t typeface, const char* family, const char* style)
{
    atlas::face_info f;
    f.typeface = typeface;
    std::strncpy(f.family, family, sizeof f.family - 1);
    std::strncpy(f.style, style, sizeof f.style - 1);
    f.ascender64 = 8 * 64;
    f.descender64 = -2 * 64;
    f.lineheight64 = 12 * 64;
    f.underline_position64 = -64;
    f.underline_thickness64 = 32;
    return f;
}

inline font4::qovfontatlas_glyphrange range(int32_t typeface, int32_t first,
                                            std::initializer_list<int32_t> slots,
                                            std::initializer_list<font4::qovglyphmetrics> m)
{
    font4::qovfontatlas_glyphrange r;
    r.charheight = 10;
    r.typefacetype = typeface;
    r.charindmin = first;
    r.charindmax = first + (int32_t)slots.size();
    r.slots = array<int32_t>(slots);
    r.gmetrics = array<font4::qovglyphmetrics>(m);
    return r;
}

// Regular face only. Slots and rectangles (x, y, w, h):
//   0 no-char box (6, 0, 4, 6)   1 space ' ' (0, 0, 2, 2)   2 '!' (2, 0, 4, 5)
//   3 'A' (10, 0, 5, 6)          4 'B' (0, 6, 3, 3)
// '"' is missing (slot 0, haschar 255) and must not be exported.
inline atlas::atlas small()
{
    atlas::atlas a;
    font4::qovfontatlas& b = a.base;
    b.charheight = 10;
    b.Nglyphs = 5;
    b.Nfilled = 5;
    b.use_nochar = 1;
    b.nocharmetrics = metrics(255, 2, 4, 0, 4, 4);
    b.ranges.append(range(0, 32, {1, 2, 0},
                          {metrics(1, 0, 0, 0, 0, 3), metrics(1, 2, 3, 1, 3, 4),
                           metrics(255, 0, 0, 0, 0, 0)}));
    b.ranges.append(range(0, 65, {3, 4},
                          {metrics(1, 3, 4, 0, 4, 5), metrics(1, 1, 1, -1, -1, 2)}));
    b.texture.resize(16, 10);
    // Every pixel its own alpha, so a page shifted or cut by one pixel shows.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 16; x++)
            b.texture.set_pixel(x, y, 255, 255, 255, (unsigned char)(1 + x * 13 + y * 29));
    a.pages.resize(1);
    a.pages[0].image = std::move(b.texture);
    a.mode = atlas::glyph_mode::aa;
    a.pack = atlas::pack_mode::tight;
    a.padding = 1;
    a.em64 = 640;
    a.rects = array<atlas::rect>(
        {{6, 0, 4, 6}, {0, 0, 2, 2}, {2, 0, 4, 5}, {10, 0, 5, 6}, {0, 6, 3, 3}});
    a.faces = array<atlas::face_info>({face(0, "Test Sans", "Book")});
    // 'A''A' -0.625 -> -1, 'A''B' +0.5 -> 1 (half away from zero), 'B''A' -0.5 -> -1,
    // '!''A' 0.3125 -> 0 (left out of BMFont), 'A''"' names a missing glyph (left out).
    a.kerning = array<atlas::kern_pair>({{0, '!', 'A', 20},
                                         {0, 'A', '"', -64},
                                         {0, 'A', 'A', -40},
                                         {0, 'A', 'B', 32},
                                         {0, 'B', 'A', -32}});
    return a;
}

// small() as a distance field of `mode` with `spread`: its page of the mode's channels, in msdf
// and mtsdf every texel a colour of its own (opaque in msdf, whose pages are RGB).
inline atlas::atlas small_field(atlas::glyph_mode mode, int32_t spread)
{
    atlas::atlas a = small();
    a.mode = mode;
    a.spread = spread;
    atlas::page& p = a.pages[0];
    p.channels = mode == atlas::glyph_mode::msdf ? 3 : mode == atlas::glyph_mode::mtsdf ? 4 : 1;
    if (p.channels == 1) return a;
    for (int y = 0; y < p.image.Ny; y++)
        for (int x = 0; x < p.image.Nx; x++)
            p.image.set_pixel(x, y, (unsigned char)(x * 16), (unsigned char)(y * 25 + 3),
                              (unsigned char)(255 - x * y),
                              p.channels == 3 ? 255 : (unsigned char)(1 + x * 13 + y * 29));
    return a;
}

// small() plus a bold face holding 'A' alone, in slot 5 at (6, 6, 4, 4) with its own kerning.
inline atlas::atlas two_faces()
{
    atlas::atlas a = small();
    a.base.ranges.append(range(1, 65, {5}, {metrics(1, 2, 2, 0, 2, 6)}));
    a.base.Nglyphs = a.base.Nfilled = 6;
    a.rects.append(atlas::rect{6, 6, 4, 4});
    a.faces.append(face(1, "Test Sans", "Bold"));
    a.kerning.append(atlas::kern_pair{1, 'A', 'A', -128});
    return a;
}

inline std::string slurp(const std::string& path)
{
    const std::vector<unsigned char> b = fonttest::readfile(path);
    return std::string(b.begin(), b.end());
}

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Names in a directory, sorted.
inline std::vector<std::string> listdir(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace exporttest

#endif
