// How much of an atlas's texture its glyph rectangles cover.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "font/atlas/atlas.hpp"

namespace qov
{
namespace atlas
{

// Rectangles may overlap in their shared padding, so the union is counted on a mask of the
// texture rather than by adding areas.
double occupancy(const atlas& a)
{
    const int64_t w = a.base.texture.Nx, h = a.base.texture.Ny;
    if (w <= 0 || h <= 0) return 0.0;
    std::unique_ptr<unsigned char[]> mask(new (std::nothrow) unsigned char[(size_t)(w * h)]());
    if (!mask) return 0.0;
    int64_t covered = 0;
    for (long i = 0; i < a.rects.size(); i++) {
        const rect& r = a.rects[i];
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
    return (double)covered / (double)(w * h);
}

}  // namespace atlas
}  // namespace qov
