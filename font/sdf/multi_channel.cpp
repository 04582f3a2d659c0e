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
// past an end that ends a stretch to the line the stretch runs along there, else to the curve
// under e (known: its foot, when already found). fallback_inside: the side when (x, y) lies
// on the line or curve.
double pseudo_distance(const outline& o, const coloured_edge& e, double x, double y, double d2,
                       double tolerance, const curve_foot* known, bool fallback_inside)
{
    const double ex = e.to.x - e.from.x, ey = e.to.y - e.from.y;
    const double vx = x - e.from.x, vy = y - e.from.y;
    const double along = vx * ex + vy * ey;
    if (along < 0 && e.extend_start && vx * e.start_dir.x + vy * e.start_dir.y <= 0)
        return cross(e.start_dir, vx, vy);
    const double wx = x - e.to.x, wy = y - e.to.y;
    if (along > ex * ex + ey * ey && e.extend_end && wx * e.end_dir.x + wy * e.end_dir.y >= 0)
        return cross(e.end_dir, wx, wy);
    const curve_foot f = known ? *known : exact_foot(o, e.measured, e.on, x, y, d2, tolerance);
    const double d = std::sqrt(f.d2);
    // The curve's direction runs as the measured piece does; the fill lies left of `forward`.
    const double side =
        (f.tangent.x * (y - f.at.y) - f.tangent.y * (x - f.at.x)) * (e.forward ? 1 : -1);
    return side > 0 || (side == 0 && fallback_inside) ? d : -d;
}

// Every edge has one of four colours, two channels of three or all three. A channel's nearest
// edge is the nearest of the three colours that hold it, so each texel keeps the nearest edge
// per colour (one comparison an edge, as the single-channel field makes) and the channels
// are read from them once at the end.
const int colours = 4;
const unsigned char colour_channels[colours] = {red | green, red | blue, green | blue, white};

int colour_index(unsigned char channels)
{
    for (int c = 0; c < colours; c++)
        if (colour_channels[c] == channels) return c;
    return colours - 1;
}

// Per texel and colour: the squared distance to the nearest edge of that colour, and which
// (-1: none within the spread).
struct nearest
{
    float dist2[colours];
    int32_t edge[colours];
    int32_t first;  // the first edge found nearest of all, as the single-channel field takes it
};

// Of edges a and b equally near (x, y), the one to measure from.
long tie_break(const coloured_edge* e, long a, long b, double x, double y)
{
    return squareness(e[b], x, y) > squareness(e[a], x, y) ? b : a;
}

void measure(const coloured_edge* e, long count, const frame& f, double spread, nearest* n)
{
    for (long k = 0; k < count; k++) {
        const int c = colour_index(e[k].channels);
        for_each_within(e[k].measured, f, spread, [&](int64_t p, double d2) {
            // In float, as the single-channel field keeps it: the nearest of the colours is
            // then its distance exactly.
            const float fd = (float)d2;
            nearest& t = n[p];
            if (fd < std::min(std::min(t.dist2[0], t.dist2[1]), std::min(t.dist2[2], t.dist2[3])))
                t.first = (int32_t)k;
            if (fd < t.dist2[c]) {
                t.dist2[c] = fd;
                t.edge[c] = (int32_t)k;
            } else if (fd == t.dist2[c] && t.edge[c] >= 0) {
                t.edge[c] = (int32_t)tie_break(e, t.edge[c], k, f.column_x((long)(p % f.width)),
                                               f.row_y((long)(p / f.width)));
            }
        });
    }
}

// The nearest edge of channel `channel` at texel t, point (x, y), and its squared distance.
long channel_edge(const nearest& t, const coloured_edge* e, unsigned char channel, double x,
                  double y, float* d2)
{
    long who = -1;
    for (int c = 0; c < colours; c++) {
        if (!(colour_channels[c] & channel) || t.edge[c] < 0) continue;
        if (who < 0 || t.dist2[c] < *d2) {
            who = t.edge[c];
            *d2 = t.dist2[c];
        } else if (t.dist2[c] == *d2) {
            who = tie_break(e, who, t.edge[c], x, y);
        }
    }
    return who;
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
    const double tolerance = flattening(spread);
    std::fill(n.get(), n.get() + area, nearest{{far, far, far, far}, {-1, -1, -1, -1}, -1});
    measure(edges.get(), edge_count, f, spread, n.get());
    st = fill(pl, f, inside.get());
    if (st != status::ok) return st;
    for (long j = 0, p = 0; j < height; j++) {
        const double y = f.row_y(j);
        for (long i = 0; i < width; i++, p++) {
            const nearest& t = n[p];
            // Every edge has a colour, so the nearest of the four is the nearest edge: the
            // single-channel field's distance, to the float.
            const float near =
                std::min(std::min(t.dist2[0], t.dist2[1]), std::min(t.dist2[2], t.dist2[3]));
            if (near >= far) {  // no edge within the spread: every channel saturates
                const float v = (float)(inside[p] ? spread : -spread);
                truth[p] = channels[3 * p] = channels[3 * p + 1] = channels[3 * p + 2] = v;
                continue;
            }
            const double x = f.column_x(i);
            const coloured_edge& first = edges[t.first];
            const curve_foot nearest_foot =
                exact_foot(o, first.measured, first.on, x, y, near, tolerance);
            truth[p] = (float)true_distance(nearest_foot, first.forward, x, y, tolerance, inside[p]);
            // Channels often share their nearest edge; each edge is measured once.
            long done[3];
            double value_of[3];
            int measured = 0;
            for (int c = 0; c < 3; c++) {
                float d2 = far;
                const long who = channel_edge(t, edges.get(), (unsigned char)(1 << c), x, y, &d2);
                double v = inside[p] ? spread : -spread;
                if (who >= 0) {
                    int q = 0;
                    while (q < measured && done[q] != who) q++;
                    if (q == measured) {
                        done[q] = who;
                        const bool same = who == t.first && d2 == near;
                        value_of[q] = pseudo_distance(o, edges[who], x, y, d2, tolerance,
                                                      same ? &nearest_foot : nullptr, inside[p]);
                        measured++;
                    }
                    v = value_of[q];
                }
                channels[3 * p + c] = (float)v;
            }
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
