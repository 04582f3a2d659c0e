// Facts of the atlas model itself: channels per mode, how much of the pages glyphs cover.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "font/atlas/atlas.hpp"
#include "font/atlas/resolved.hpp"

namespace qov
{
namespace atlas
{

int32_t mode_channels(glyph_mode mode)
{
    switch (mode) {
        case glyph_mode::msdf: return 3;
        case glyph_mode::mtsdf:
        case glyph_mode::color: return 4;
        default: return 1;
    }
}

bool is_distance_field(glyph_mode mode)
{
    return mode == glyph_mode::sdf || mode == glyph_mode::msdf || mode == glyph_mode::mtsdf;
}

const char* mode_name(glyph_mode mode)
{
    switch (mode) {
        case glyph_mode::mono: return "mono";
        case glyph_mode::aa: return "aa";
        case glyph_mode::sdf: return "sdf";
        case glyph_mode::msdf: return "msdf";
        case glyph_mode::mtsdf: return "mtsdf";
        case glyph_mode::color: return "color";
    }
    return "unknown";
}

bool has_records(const atlas& a)
{
    return a.version != 43 || a.base.ranges.size() > 0 || a.rects.size() > 0 ||
           a.facts.get() == nullptr;
}

namespace
{

// Pixels of page p covered by the rectangles on it. Rectangles may overlap in their shared
// padding, so the union is counted on a mask rather than by adding areas. -1: no memory.
int64_t covered_pixels(const atlas& a, const qovarray<rect>& boxes, int32_t p)
{
    const int64_t w = a.pages[p].image.Nx, h = a.pages[p].image.Ny;
    if (w <= 0 || h <= 0) return 0;
    std::unique_ptr<unsigned char[]> mask(new (std::nothrow) unsigned char[(size_t)(w * h)]());
    if (!mask) return -1;
    int64_t covered = 0;
    for (long i = 0; i < boxes.size(); i++) {
        const rect& r = boxes[i];
        if (r.page != p) continue;
        const int64_t x0 = std::max<int64_t>(r.x, 0), x1 = std::min<int64_t>((int64_t)r.x + r.w, w);
        const int64_t y0 = std::max<int64_t>(r.y, 0), y1 = std::min<int64_t>((int64_t)r.y + r.h, h);
        for (int64_t y = y0; y < y1; y++) {
            unsigned char* row = mask.get() + y * w;
            for (int64_t x = x0; x < x1; x++) {
                covered += row[x] == 0;
                row[x] = 1;
            }
        }
    }
    return covered;
}

}  // namespace

double occupancy(const atlas& a)
{
    // An atlas read from a 4.3 file has its rectangles in its facts only.
    const qovarray<rect>& boxes = has_records(a) ? a.rects : a.facts.get()->slot_boxes;
    int64_t covered = 0, total = 0;
    for (long p = 0; p < a.pages.size(); p++) {
        const int64_t c = covered_pixels(a, boxes, (int32_t)p);
        if (c < 0) return 0.0;
        covered += c;
        total += (int64_t)a.pages[p].image.Nx * a.pages[p].image.Ny;
    }
    return total > 0 ? (double)covered / (double)total : 0.0;
}

bool colored_glyph(const atlas& a, const rect& r)
{
    if (r.page < 0 || r.page >= a.pages.size()) return false;
    return colored_glyph(a.pages[r.page].image, r);
}

bool colored_glyph(const qovimage& tex, const rect& r)
{
    const long x0 = r.x < 0 ? 0 : r.x, y0 = r.y < 0 ? 0 : r.y;
    const long x1 = std::min<long>((long)r.x + r.w, tex.Nx);
    const long y1 = std::min<long>((long)r.y + r.h, tex.Ny);
    for (long y = y0; y < y1; y++)
        for (long x = x0; x < x1; x++) {
            const unsigned char* t = tex.data + 4 * (x + y * (long)tex.Nx);
            if (t[3] != 0 && (t[0] & t[1] & t[2]) != 255) return true;
        }
    return false;
}

}  // namespace atlas
}  // namespace qov
