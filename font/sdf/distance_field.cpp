// Signed distance fields: the distance to the union's boundary where it is under spread, the
// sign from a nonzero scanline fill at the pixel centres.

#include "font/sdf/distance_field.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "font/sdf/field_grid.hpp"
#include "font/sdf/flatten.hpp"
#include "font/sdf/union_boundary.hpp"

namespace qov
{
namespace sdf
{

namespace
{

// Lowers dist2 to the squared distance to s at every pixel within `reach` of it.
void measure(const piece& s, const frame& f, double reach, float* dist2)
{
    // As a minimum in float, which keeps the same value and lets the loop run in vectors.
    for_each_within(s, f, reach,
                    [dist2](int64_t p, double d2) { dist2[p] = std::min(dist2[p], (float)d2); });
}

}  // namespace

status signed_distance_field(const outline& o, double left, double top, int32_t width,
                             int32_t height, const field_options& opt, unsigned char* pixels)
{
    polyline pl;
    status st = prepare_field(o, left, top, width, height, opt.spread, pixels, &pl);
    if (st != status::ok) return st;
    const int64_t area = (int64_t)width * height;
    const double spread = opt.spread;
    std::unique_ptr<piece[]> edges;
    long edge_count = 0;
    st = union_boundary(pl, &edges, &edge_count);
    if (st != status::ok) return st;

    std::unique_ptr<float[]> dist2(new (std::nothrow) float[(size_t)area]);
    std::unique_ptr<bool[]> inside(new (std::nothrow) bool[(size_t)area]);
    if (!dist2 || !inside) return status::no_memory;
    const frame f{left, top, width, height};
    // Anything at spread or beyond saturates, so spread is as far as needs measuring.
    std::fill(dist2.get(), dist2.get() + area, (float)(spread * spread));
    for (long k = 0; k < edge_count; k++) measure(edges[k], f, spread, dist2.get());
    st = fill(pl, f, inside.get());
    if (st != status::ok) return st;
    for (int64_t p = 0; p < area; p++) {
        const double d = std::sqrt((double)dist2[p]);
        pixels[p] = value(inside[p] ? d : -d, spread);
    }
    return status::ok;
}

}  // namespace sdf
}  // namespace qov
