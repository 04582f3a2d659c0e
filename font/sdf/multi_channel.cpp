// Multi-channel fields: per channel the nearest edge of that channel within spread, its
// signed pseudo-distance, then the repair of texels whose median would draw false edges.

#include "font/sdf/multi_channel.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "font/sdf/channel_repair.hpp"
#include "font/sdf/edge_colours.hpp"
#include "font/sdf/field_grid.hpp"
#include "font/sdf/flatten.hpp"

namespace qov
{
namespace sdf
{

namespace
{

double cross(point a, double x, double y) { return a.x * y - a.y * x; }

// How squarely (x, y) lies beside e rather than along it, for choosing between edges equally
// near: two edges meeting at the nearest point, where the one it lies more squarely beside
// gives the right side. Measured from e's nearer end, which both share, as the squared sine
// of the angle times the squared distance; the distance is the same for both, so the sines
// compare without a root.
double squareness(const coloured_edge& e, double x, double y)
{
    const double ex = e.to.x - e.from.x, ey = e.to.y - e.from.y;
    const double l2 = ex * ex + ey * ey;
    const bool at_from = (x - e.from.x) * ex + (y - e.from.y) * ey < l2 / 2;
    const double vx = x - (at_from ? e.from.x : e.to.x), vy = y - (at_from ? e.from.y : e.to.y);
    const double c = ex * vy - ey * vx;
    return l2 > 0 ? c * c / l2 : 0;
}

// The signed distance (inside positive) from (x, y) to e, d2 its square as measured, taken
// past an end that ends a stretch to the line the stretch runs along there. fallback_inside:
// the side when (x, y) lies on e's line.
double pseudo_distance(const coloured_edge& e, double x, double y, double d2,
                       bool fallback_inside)
{
    const double ex = e.to.x - e.from.x, ey = e.to.y - e.from.y;
    const double vx = x - e.from.x, vy = y - e.from.y;
    const double along = vx * ex + vy * ey;
    if (along < 0 && e.extend_start && vx * e.start_dir.x + vy * e.start_dir.y <= 0)
        return cross(e.start_dir, vx, vy);
    const double wx = x - e.to.x, wy = y - e.to.y;
    if (along > ex * ex + ey * ey && e.extend_end && wx * e.end_dir.x + wy * e.end_dir.y >= 0)
        return cross(e.end_dir, wx, wy);
    const double d = std::sqrt(d2);
    const double side = ex * vy - ey * vx;
    return side > 0 || (side == 0 && fallback_inside) ? d : -d;
}

// Per texel and channel: the squared distance to the nearest edge of that channel, and which
// (-1: none within the spread).
struct nearest
{
    float dist2[3];
    int32_t edge[3];
};

// Takes edge k at squared distance d2 for channel c of texel n if it is nearer.
inline void offer(nearest& n, int c, float d2, long k, const coloured_edge* e, const frame& f,
                  int64_t p)
{
    if (d2 < n.dist2[c]) {
        n.dist2[c] = d2;
        n.edge[c] = (int32_t)k;
    } else if (d2 == n.dist2[c] && n.edge[c] >= 0) {
        const double x = f.column_x((long)(p % f.width)), y = f.row_y((long)(p / f.width));
        if (squareness(e[k], x, y) > squareness(e[n.edge[c]], x, y)) n.edge[c] = (int32_t)k;
    }
}

void measure(const coloured_edge* e, long count, const frame& f, double spread, nearest* n)
{
    for (long k = 0; k < count; k++) {
        const unsigned char ch = e[k].channels;
        for_each_within(e[k].measured, f, spread, [&](int64_t p, double d2) {
            // In float, as the single-channel field keeps it: the nearest of the three
            // channels is then its distance exactly.
            const float fd = (float)d2;
            if (ch & red) offer(n[p], 0, fd, k, e, f, p);
            if (ch & green) offer(n[p], 1, fd, k, e, f, p);
            if (ch & blue) offer(n[p], 2, fd, k, e, f, p);
        });
    }
}

}  // namespace

status multi_channel_field(const outline& o, double left, double top, int32_t width,
                           int32_t height, const multi_channel_options& opt,
                           unsigned char* pixels)
{
    if (!(opt.corner_degrees >= 0) || !(opt.corner_degrees < 180)) return status::bad_argument;
    polyline pl;
    status st = prepare_field(o, left, top, width, height, opt.spread, pixels, &pl);
    if (st != status::ok) return st;
    const int64_t area = (int64_t)width * height;
    const double spread = opt.spread;
    std::unique_ptr<coloured_edge[]> edges;
    long edge_count = 0;
    st = colour_edges(o, pl, opt.corner_degrees, &edges, &edge_count);
    if (st != status::ok) return st;

    std::unique_ptr<nearest[]> n(new (std::nothrow) nearest[(size_t)area]);
    std::unique_ptr<float[]> channels(new (std::nothrow) float[(size_t)area * 3]);
    std::unique_ptr<float[]> truth(new (std::nothrow) float[(size_t)area]);
    std::unique_ptr<bool[]> inside(new (std::nothrow) bool[(size_t)area]);
    if (!n || !channels || !truth || !inside) return status::no_memory;
    const frame f{left, top, width, height};
    // Beyond spread every value saturates, so spread is as far as needs measuring; a channel
    // with no edge of its own that near saturates on the side the fill gives.
    const float far = (float)(spread * spread);
    std::fill(n.get(), n.get() + area, nearest{{far, far, far}, {-1, -1, -1}});
    measure(edges.get(), edge_count, f, spread, n.get());
    st = fill(pl, f, inside.get());
    if (st != status::ok) return st;
    for (long j = 0, p = 0; j < height; j++) {
        const double y = f.row_y(j);
        for (long i = 0; i < width; i++, p++) {
            // Every edge has a channel, so the nearest of the three is the nearest edge: the
            // single-channel field's distance, to the float.
            const float* d2 = n[p].dist2;
            const double d = std::sqrt((double)std::min(d2[0], std::min(d2[1], d2[2])));
            truth[p] = (float)(inside[p] ? d : -d);
            const int32_t* who = n[p].edge;
            for (int c = 0; c < 3; c++)
                channels[3 * p + c] =
                    (float)(who[c] < 0 ? (inside[p] ? spread : -spread)
                                       : pseudo_distance(edges[who[c]], f.column_x(i), y, d2[c],
                                                         inside[p]));
        }
    }
    st = repair_channels(pl, f, channels.get(), truth.get());
    if (st != status::ok) return st;
    const int stride = opt.true_distance ? 4 : 3;
    for (int64_t p = 0; p < area; p++) {
        unsigned char* out = pixels + stride * p;
        for (int c = 0; c < 3; c++) out[c] = value(channels[3 * p + c], spread);
        if (opt.true_distance) out[3] = value(truth[p], spread);
    }
    return status::ok;
}

}  // namespace sdf
}  // namespace qov
