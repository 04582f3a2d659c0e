#ifndef QOV_TESTS_CACHE_FIXTURE_HPP
#define QOV_TESTS_CACHE_FIXTURE_HPP

// Shared pieces of the glyph cache tests: fonts, a cache and the baked build of the same
// options, texture pixels of a rectangle, and text laid out and rendered.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/builder/builder.hpp"
#include "font/builder/glyph_cache.hpp"
#include "font/text/layout.hpp"
#include "font/text/raster.hpp"
#include "foundation/qovutf8.hpp"
#include "tests/builder/builder_fixture.hpp"

namespace qov
{
namespace testing_cache
{

using testing_builder::sans;

inline const std::string& wqy()
{
    static const std::string p = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    return p;
}

inline const std::string& inter()
{
    static const std::string p = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
    return p;
}

inline atlas::cache_options cache_of(const std::string& regular, atlas::glyph_mode mode,
                                     int32_t px)
{
    atlas::cache_options o;
    o.faces[0].path = regular.c_str();
    o.mode = mode;
    o.size = atlas::size_from_pixels(px);
    return o;
}

// The code points of UTF-8 text, sorted, once; control codes left out as the layout drops
// them, the space kept since the layout asks for it.
inline qovarray<uint32_t> code_points(const std::string& text)
{
    qovarray<uint32_t> set;
    set.append(' ');
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t c = 0xFFFD;
        const int n = utf8_decode((const unsigned char*)text.data() + pos, text.size() - pos, &c);
        pos += n > 0 ? (size_t)n : 1;
        if (c >= 32 && c != 127) set.append(c);
    }
    atlas::charset_normalize(&set);
    return set;
}

// A build of the cache's faces and options over the code points of text.
inline atlas::build_options baked_options(const atlas::cache_options& c, const std::string& text)
{
    atlas::build_options b;
    for (int t = 0; t < 4; t++) b.faces[t] = c.faces[t];
    for (int k = 0; k < atlas::most_fallbacks; k++) b.fallbacks[k] = c.fallbacks[k];
    b.palette = c.palette;
    b.size = c.size;
    b.mode = c.mode;
    b.spread = c.spread;
    b.padding = c.padding;
    b.codepoints = code_points(text);
    return b;
}

// The RGBA bytes of rectangle r of a page, row by row.
inline std::vector<unsigned char> pixels_of(const atlas::page& p, const atlas::rect& r)
{
    std::vector<unsigned char> out;
    for (int32_t y = r.y; y < r.y + r.h; y++) {
        const unsigned char* row = p.image.data + 4 * ((long)y * p.image.Nx + r.x);
        out.insert(out.end(), row, row + 4 * r.w);
    }
    return out;
}

inline std::vector<unsigned char> whole(const atlas::page& p)
{
    return std::vector<unsigned char>(p.image.data, p.image.data + 4L * p.image.Nx * p.image.Ny);
}

// text laid out and rendered from a source; the image's RGBA bytes and size.
struct drawn
{
    atlas::status status = atlas::status::bad_argument;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<unsigned char> rgba;
};

// Through the glyph source interface (a cache) or through the atlas overloads (baked).
template <typename Source>
drawn draw(Source& source, const std::string& text, const text::layout_options& options)
{
    drawn d;
    text::layout_result laid;
    d.status = text::layout(text.data(), text.size(), source, options, &laid);
    if (d.status != atlas::status::ok) return d;
    text::raster_options look;
    look.margin = 2;
    qovimage image;
    d.status = text::render(laid, source, look, &image);
    if (d.status != atlas::status::ok) return d;
    d.width = image.Nx;
    d.height = image.Ny;
    d.rgba.assign(image.data, image.data + 4L * image.Nx * image.Ny);
    return d;
}

}  // namespace testing_cache
}  // namespace qov

#endif
