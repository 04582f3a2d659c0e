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

// Lowers dist2 to the squared distance to piece k at every pixel within `reach` of it, noting
// in nearest which piece it was.
void measure(const piece& s, long k, const frame& f, double reach, float* dist2, int32_t* nearest)
{
    for_each_within(s, f, reach, [&](int64_t p, double d2) {
        const float fd = (float)d2;
        if (fd < dist2[p]) {
            dist2[p] = fd;
            nearest[p] = (int32_t)k;
        }
    });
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
    std::unique_ptr<boundary_source[]> sources;
    long edge_count = 0;
    st = union_boundary(pl, &edges, &edge_count, &sources);
    if (st != status::ok) return st;

    std::unique_ptr<float[]> dist2(new (std::nothrow) float[(size_t)area]);
    std::unique_ptr<int32_t[]> nearest(new (std::nothrow) int32_t[(size_t)area]);
    std::unique_ptr<bool[]> inside(new (std::nothrow) bool[(size_t)area]);
    if (!dist2 || !nearest || !inside) return status::no_memory;
    const frame f{left, top, width, height};
    // Anything at spread or beyond saturates, so spread is as far as needs measuring.
    std::fill(dist2.get(), dist2.get() + area, (float)(spread * spread));
    std::fill(nearest.get(), nearest.get() + area, -1);
    std::unique_ptr<piece_on_curve[]> on(new (std::nothrow) piece_on_curve[edge_count > 0 ? edge_count : 1]);
    if (!on) return status::no_memory;
    for (long k = 0; k < edge_count; k++) on[k] = locate(pl, sources[k]);
    for (long k = 0; k < edge_count; k++)
        measure(edges[k], k, f, spread, dist2.get(), nearest.get());
    st = fill(pl, f, inside.get());
    if (st != status::ok) return st;
    for (long j = 0, p = 0; j < height; j++) {
        for (long i = 0; i < width; i++, p++) {
            // The pieces say which curve is nearest; the curve says how near.
            const int32_t k = nearest[p];
            const double d =
                k < 0 ? (inside[p] ? spread : -spread)
                      : true_distance(o, edges[k], on[k], sources[k].filled_left,
                                      f.column_x(i), f.row_y(j), dist2[p], flattening(spread),
                                      inside[p]);
            pixels[p] = value(d, spread);
        }
    }
    return status::ok;
}

}  // namespace sdf
}  // namespace qov
