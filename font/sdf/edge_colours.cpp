// Loops of the union's boundary, their corners, and the channels of each stretch.

#include "font/sdf/edge_colours.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "font/sdf/union_boundary.hpp"

namespace qov
{
namespace sdf
{

namespace
{

// Ends closer than this are the same point: the union's cuts place one point twice, once on
// each piece, a rounding error apart.
const double same_point = 1e-6;

const double pi = 3.14159265358979323846;

point unit(double x, double y)
{
    const double l = std::sqrt(x * x + y * y);
    return l > 0 ? point{x / l, y / l} : point{0, 0};
}

// The direction s leaves its start along (ahead) or arrives at its end along: the first
// control point that differs from the end gives it.
point tangent(const segment& s, bool at_start)
{
    const int32_t n = s.order;
    for (int32_t k = 1; k < n; k++) {
        const point a = at_start ? s.p[0] : s.p[n - 1 - k];
        const point b = at_start ? s.p[k] : s.p[n - 1];
        if (a.x != b.x || a.y != b.y) return unit(b.x - a.x, b.y - a.y);
    }
    return {0, 0};
}

// One boundary piece before colouring, in the fill's direction.
struct edge_ends
{
    bool joint_from;  // `from` is where two outline segments meet, or a cut of the union
    bool joint_to;
    bool cut_from;    // `from` is a cut of the union: other boundary edges may meet there
    bool cut_to;
};

void orient(const outline& o, const polyline& pl, const piece& sub, const boundary_source& src,
            coloured_edge* e, edge_ends* j)
{
    const long i = src.piece;
    const long seg = pl.segment[i];
    const bool seg_start = src.t0 == 0 && (i == 0 || pl.segment[i - 1] != seg);
    const bool seg_end = src.t1 == 1 && (i + 1 == pl.count || pl.segment[i + 1] != seg);
    const point chord = unit(sub.b.x - sub.a.x, sub.b.y - sub.a.y);
    point dir_a = seg_start ? tangent(o.segments[seg], true) : chord;
    point dir_b = seg_end ? tangent(o.segments[seg], false) : chord;
    if (dir_a.x == 0 && dir_a.y == 0) dir_a = chord;
    if (dir_b.x == 0 && dir_b.y == 0) dir_b = chord;
    const bool joint_a = seg_start || src.t0 > 0, joint_b = seg_end || src.t1 < 1;
    e->measured = sub;
    e->on = locate(pl, src);
    e->forward = src.filled_left;
    e->extend_start = e->extend_end = false;
    e->channels = white;
    if (src.filled_left) {
        e->from = sub.a;
        e->to = sub.b;
        e->start_dir = dir_a;
        e->end_dir = dir_b;
        *j = {joint_a, joint_b, src.t0 > 0, src.t1 < 1};
    } else {
        e->from = sub.b;
        e->to = sub.a;
        e->start_dir = {-dir_b.x, -dir_b.y};
        e->end_dir = {-dir_a.x, -dir_a.y};
        *j = {joint_b, joint_a, src.t1 < 1, src.t0 > 0};
    }
}

bool same(point a, point b)
{
    return std::fabs(a.x - b.x) <= same_point && std::fabs(a.y - b.y) <= same_point;
}

// How far d lies clockwise of r, as a number that grows with the angle (0 to 4).
double clockwise(point r, point d)
{
    const double c = r.x * d.y - r.y * d.x, dot = r.x * d.x + r.y * d.y;
    return c <= 0 ? 1 - dot : 3 + dot;
}

// next[k]: the edge that starts where edge k ends, -1 if none. Along a contour that is a
// neighbour in the list. At a cut several edges may start there (filled regions touching at
// a point): the one nearest clockwise from the way back keeps the same filled region on the
// left, so loops go round regions and never cross.
status link(const coloured_edge* e, const edge_ends* ends, long n, long* next)
{
    std::unique_ptr<long[]> by_x(new (std::nothrow) long[n > 0 ? n : 1]);
    std::unique_ptr<bool[]> taken(new (std::nothrow) bool[n > 0 ? n : 1]());
    if (!by_x || !taken) return status::no_memory;
    for (long k = 0; k < n; k++) by_x[k] = k;
    std::sort(by_x.get(), by_x.get() + n,
              [&](long a, long b) { return e[a].from.x < e[b].from.x; });
    for (long k = 0; k < n; k++) {
        next[k] = -1;
        const point end = e[k].to;
        if (!ends[k].cut_to) {
            for (long c : {k + 1, k - 1, k + 1 - n, k - 1 + n}) {
                if (c >= 0 && c < n && c != k && !taken[c] && e[c].from.x == end.x &&
                    e[c].from.y == end.y) {
                    next[k] = c;
                    break;
                }
            }
        }
        if (next[k] < 0) {
            long lo = std::lower_bound(by_x.get(), by_x.get() + n, end.x - same_point,
                                       [&](long a, double x) { return e[a].from.x < x; }) -
                      by_x.get();
            const point back{-e[k].end_dir.x, -e[k].end_dir.y};
            double best = 5;
            for (; lo < n && e[by_x[lo]].from.x <= end.x + same_point; lo++) {
                const long c = by_x[lo];
                if (c == k || taken[c] || !same(e[c].from, end)) continue;
                const double turn = clockwise(back, e[c].start_dir);
                if (turn < best) best = turn, next[k] = c;
            }
        }
        if (next[k] >= 0) taken[next[k]] = true;
    }
    return status::ok;
}

double length(const coloured_edge& e) { return std::hypot(e.to.x - e.from.x, e.to.y - e.from.y); }

// Colours one loop, edges loop[0, n) in order, corner[m] true when a corner lies between
// loop[m] and loop[m + 1] (the last one closing the loop). starts: room for n flags.
void colour_loop(coloured_edge* e, const long* loop, long n, const bool* corner,
                 bool* starts)
{
    long first = -1, corners = 0;
    for (long m = 0; m < n; m++)
        if (corner[m]) corners++, first = first < 0 ? m : first;
    if (corners == 0 || (corners == 1 && n < 3)) return;  // white, measured as it is
    const unsigned char cyan = green | blue, magenta = red | blue, yellow = red | green;
    auto at = [&](long m) -> coloured_edge& { return e[loop[(first + 1 + m) % n]]; };
    // Stretch boundaries: after each corner, and for a single corner at thirds of its length.
    std::fill(starts, starts + n, false);
    if (corners == 1) {
        double total = 0, run = 0;
        for (long m = 0; m < n; m++) total += length(at(m));
        int cuts = 0;
        starts[0] = true;
        for (long m = 0; m + 1 < n && cuts < 2; m++) {
            run += length(at(m));
            if (run >= total * (cuts + 1) / 3) starts[m + 1] = true, cuts++;
        }
    } else {
        for (long m = 0; m < n; m++) starts[m] = corner[(first + 1 + m + n - 1) % n];
    }
    long stretches = 0;
    for (long m = 0; m < n; m++) stretches += starts[m];
    long s = -1;
    for (long m = 0; m < n; m++) {
        if (starts[m]) s++;
        // Alternate two colours; an odd count gives the last stretch the third, so that it
        // differs from both its neighbours, the first stretch among them.
        const unsigned char c = s == stretches - 1 && stretches % 2 == 1 ? yellow
                                : s % 2 == 0                             ? cyan
                                                                         : magenta;
        coloured_edge& x = at(m);
        x.channels = c;
        x.extend_start = starts[m];
        x.extend_end = starts[(m + 1) % n];
    }
}

}  // namespace

status colour_edges(const outline& o, const polyline& pl, double corner_degrees,
                    std::unique_ptr<coloured_edge[]>* out, long* count)
{
    std::unique_ptr<piece[]> subs;
    std::unique_ptr<boundary_source[]> src;
    long n = 0;
    status st = union_boundary(pl, &subs, &n, &src);
    if (st != status::ok) return st;
    std::unique_ptr<coloured_edge[]> e(new (std::nothrow) coloured_edge[n > 0 ? n : 1]);
    std::unique_ptr<edge_ends[]> ends(new (std::nothrow) edge_ends[n > 0 ? n : 1]);
    std::unique_ptr<long[]> next(new (std::nothrow) long[n > 0 ? n : 1]);
    std::unique_ptr<long[]> loop(new (std::nothrow) long[n > 0 ? n : 1]);
    std::unique_ptr<bool[]> corner(new (std::nothrow) bool[n > 0 ? n : 1]);
    std::unique_ptr<bool[]> seen(new (std::nothrow) bool[n > 0 ? n : 1]());
    std::unique_ptr<bool[]> starts(new (std::nothrow) bool[n > 0 ? n : 1]);
    if (!e || !ends || !next || !loop || !corner || !seen || !starts)
        return status::no_memory;
    for (long k = 0; k < n; k++) orient(o, pl, subs[k], src[k], &e[k], &ends[k]);
    st = link(e.get(), ends.get(), n, next.get());
    if (st != status::ok) return st;
    const double turn = std::cos(corner_degrees * pi / 180);
    for (long k = 0; k < n; k++) {
        if (seen[k]) continue;
        long m = 0;
        for (long c = k; c >= 0 && !seen[c]; c = next[c]) seen[c] = true, loop[m++] = c;
        // A chain that does not close (only from damaged geometry) stays white.
        if (next[loop[m - 1]] != k) continue;
        for (long q = 0; q < m; q++) {
            const long a = loop[q], b = loop[(q + 1) % m];
            const bool joint = ends[a].joint_to || ends[b].joint_from;
            const double dot = e[a].end_dir.x * e[b].start_dir.x + e[a].end_dir.y * e[b].start_dir.y;
            corner[q] = joint && dot < turn;
        }
        colour_loop(e.get(), loop.get(), m, corner.get(), starts.get());
    }
    *out = std::move(e);
    *count = n;
    return status::ok;
}

}  // namespace sdf
}  // namespace qov
