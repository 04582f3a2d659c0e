// Cutting pieces where they meet and keeping the stretches that bound the filled region.

#include "font/sdf/union_boundary.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace qov
{
namespace sdf
{

namespace
{

// Slack in a piece's parameter, so that meetings at shared ends are not lost to rounding.
const double slack = 1e-9;

struct hit
{
    long piece;
    double t;
};

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

double clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

bool within(double t) { return t >= -slack && t <= 1 + slack; }

bool add(qovarray<hit>* hits, long piece, double t)
{
    return hits->append(hit{piece, clamp01(t)}) == qovarray_success;
}

// Parameter of q's foot on the line through p (0 at p.a, 1 at p.b).
double foot(const piece& p, point q)
{
    const double ex = p.b.x - p.a.x;
    const double ey = p.b.y - p.a.y;
    return ((q.x - p.a.x) * ex + (q.y - p.a.y) * ey) / (ex * ex + ey * ey);
}

// Adds where pieces ip and iq meet: the crossing point, or when they lie on one line the ends
// of each that fall on the other, which bound the stretch they share. Extra cuts are harmless
// (the stretches either side are judged alike); a missed one is not, hence the slack.
bool meet(const polyline& pl, long ip, long iq, qovarray<hit>* hits)
{
    const piece& p = pl.pieces[ip];
    const piece& q = pl.pieces[iq];
    const double ex = p.b.x - p.a.x, ey = p.b.y - p.a.y;
    const double fx = q.b.x - q.a.x, fy = q.b.y - q.a.y;
    const double wx = q.a.x - p.a.x, wy = q.a.y - p.a.y;
    const double d = cross(ex, ey, fx, fy);
    const double el = std::sqrt(ex * ex + ey * ey), fl = std::sqrt(fx * fx + fy * fy);
    if (std::fabs(d) > 1e-12 * el * fl) {
        const double t = cross(wx, wy, fx, fy) / d;
        const double u = cross(wx, wy, ex, ey) / d;
        if (!within(t) || !within(u)) return true;
        return add(hits, ip, t) && add(hits, iq, u);
    }
    if (std::fabs(cross(wx, wy, ex, ey)) > touching * el) return true;  // parallel, apart
    const point ends[4] = {q.a, q.b, p.a, p.b};
    for (int k = 0; k < 4; k++) {
        const long on = k < 2 ? ip : iq;
        const double t = foot(k < 2 ? p : q, ends[k]);
        if (within(t) && !add(hits, on, t)) return false;
    }
    return true;
}

// Every meeting of two pieces, found by a sweep over x so that only pieces whose x spans
// overlap are tried. Neighbours on a contour share an end and are skipped.
status find_hits(const polyline& pl, qovarray<hit>* hits)
{
    const long n = pl.count;
    std::unique_ptr<long[]> order(new (std::nothrow) long[n > 0 ? n : 1]);
    std::unique_ptr<long[]> contour(new (std::nothrow) long[n > 0 ? n : 1]);
    if (!order || !contour) return status::no_memory;
    long start = 0;
    for (long k = 0; k < pl.contours; k++) {
        for (long i = start; i < pl.ends[k]; i++) contour[i] = k;
        start = pl.ends[k];
    }
    for (long i = 0; i < n; i++) order[i] = i;
    auto lo_x = [&](long i) { return std::min(pl.pieces[i].a.x, pl.pieces[i].b.x); };
    auto hi_x = [&](long i) { return std::max(pl.pieces[i].a.x, pl.pieces[i].b.x); };
    std::sort(order.get(), order.get() + n, [&](long i, long j) { return lo_x(i) < lo_x(j); });
    for (long a = 0; a < n; a++) {
        const long i = order[a];
        const piece& p = pl.pieces[i];
        const double right = hi_x(i) + touching;
        for (long b = a + 1; b < n && lo_x(order[b]) <= right; b++) {
            const long j = order[b];
            const piece& q = pl.pieces[j];
            if (std::max(q.a.y, q.b.y) < std::min(p.a.y, p.b.y) - touching ||
                std::min(q.a.y, q.b.y) > std::max(p.a.y, p.b.y) + touching)
                continue;
            if (contour[i] == contour[j]) {
                const long first = contour[i] == 0 ? 0 : pl.ends[contour[i] - 1];
                const long last = pl.ends[contour[i]] - 1;
                const long lo = std::min(i, j), hi = std::max(i, j);
                if (hi == lo + 1 || (lo == first && hi == last)) continue;
            }
            if (!meet(pl, i, j, hits)) return status::no_memory;
        }
    }
    std::sort(hits->data, hits->data + hits->length, [](const hit& x, const hit& y) {
        return x.piece < y.piece || (x.piece == y.piece && x.t < y.t);
    });
    return status::ok;
}

point lerp(const piece& p, double t)
{
    if (t <= 0) return p.a;
    if (t >= 1) return p.b;
    return {p.a.x + t * (p.b.x - p.a.x), p.a.y + t * (p.b.y - p.a.y)};
}

// Cuts the pieces at the hits into subs[0, *count), each with its source, numbering the
// stretches between cuts along each contour in run[]; a contour's start also begins a
// stretch, which costs one more look at most and keeps the numbering simple. Returns the
// number of runs.
long cut(const polyline& pl, const qovarray<hit>& hits, piece* subs, boundary_source* from,
         long* run, long* count)
{
    long h = 0, next = 0;
    *count = 0;
    long start = 0;
    for (long k = 0; k < pl.contours; k++) {
        for (long i = start; i < pl.ends[k]; i++) {
            double t0 = 0;
            for (; h < hits.length && hits[h].piece == i; h++) {
                const double t = hits[h].t;
                if (t > t0) {
                    subs[*count] = {lerp(pl.pieces[i], t0), lerp(pl.pieces[i], t)};
                    from[*count] = {i, t0, t, false};
                    run[(*count)++] = next;
                    t0 = t;
                }
                next++;
            }
            if (t0 < 1) {
                subs[*count] = {lerp(pl.pieces[i], t0), pl.pieces[i].b};
                from[*count] = {i, t0, 1, false};
                run[(*count)++] = next;
            }
        }
        next++;
        start = pl.ends[k];
    }
    return next;
}

// Whether sub's middle is filled on its left (*left) and on its right (*right), looked at
// from a step either side that is small next to the sub, so that it stays clear of the
// pieces that cut it.
void sides(const polyline& pl, const piece& sub, bool* left, bool* right)
{
    *left = *right = false;
    const double ex = sub.b.x - sub.a.x, ey = sub.b.y - sub.a.y;
    const double len = std::sqrt(ex * ex + ey * ey);
    if (len == 0) return;
    const double step = std::min(touching, len / 8) / len;
    const point mid{(sub.a.x + sub.b.x) / 2, (sub.a.y + sub.b.y) / 2};
    *left = winding_number(pl, {mid.x - ey * step, mid.y + ex * step}) != 0;
    *right = winding_number(pl, {mid.x + ey * step, mid.y - ex * step}) != 0;
}

}  // namespace

long winding_number(const polyline& pl, point p)
{
    long w = 0;
    for (long i = 0; i < pl.count; i++) {
        const piece& s = pl.pieces[i];
        const double side = cross(s.b.x - s.a.x, s.b.y - s.a.y, p.x - s.a.x, p.y - s.a.y);
        if (s.a.y <= p.y && p.y < s.b.y && side > 0) w++;        // upward, p to its left
        else if (s.b.y <= p.y && p.y < s.a.y && side < 0) w--;   // downward, p to its right
    }
    return w;
}

status union_boundary(const polyline& pl, std::unique_ptr<piece[]>* out, long* count,
                      std::unique_ptr<boundary_source[]>* sources)
{
    qovarray<hit> hits;
    const status found = find_hits(pl, &hits);
    if (found != status::ok) return found;
    const long most = pl.count + hits.length;
    std::unique_ptr<piece[]> subs(new (std::nothrow) piece[most > 0 ? most : 1]);
    std::unique_ptr<boundary_source[]> from(new (std::nothrow) boundary_source[most > 0 ? most : 1]);
    std::unique_ptr<long[]> run(new (std::nothrow) long[most > 0 ? most : 1]);
    const long runs_most = pl.contours + hits.length;
    std::unique_ptr<long[]> longest(new (std::nothrow) long[runs_most > 0 ? runs_most : 1]);
    std::unique_ptr<signed char[]> keep(new (std::nothrow) signed char[runs_most > 0 ? runs_most : 1]);
    if (!subs || !from || !run || !longest || !keep) return status::no_memory;
    long n = 0;
    const long runs = cut(pl, hits, subs.get(), from.get(), run.get(), &n);
    // One look per run, at its longest sub: the furthest from the cuts at its ends.
    auto length2 = [&](long s) {
        const double x = subs[s].b.x - subs[s].a.x, y = subs[s].b.y - subs[s].a.y;
        return x * x + y * y;
    };
    std::fill(longest.get(), longest.get() + runs, -1L);
    for (long s = 0; s < n; s++)
        if (longest[run[s]] < 0 || length2(s) > length2(longest[run[s]])) longest[run[s]] = s;
    // keep: 0 no boundary, 1 filled on the left, -1 filled on the right.
    for (long r = 0; r < runs; r++) {
        keep[r] = 0;
        if (longest[r] < 0) continue;
        bool left, right;
        sides(pl, subs[longest[r]], &left, &right);
        if (left != right) keep[r] = left ? 1 : -1;
    }
    long kept = 0;
    for (long s = 0; s < n; s++) {
        if (keep[run[s]] == 0) continue;
        from[s].filled_left = keep[run[s]] > 0;
        from[kept] = from[s];
        subs[kept++] = subs[s];
    }
    *out = std::move(subs);
    *count = kept;
    if (sources != nullptr) *sources = std::move(from);
    return status::ok;
}

}  // namespace sdf
}  // namespace qov
