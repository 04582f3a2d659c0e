// Curves to line pieces at equal parameter steps.

#include "font/sdf/flatten.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace qov
{
namespace sdf
{

namespace
{

double length(double x, double y) { return std::sqrt(x * x + y * y); }

// Pieces s needs: linear interpolation over a parameter step h strays from the curve by at
// most h^2 / 8 x max |B''|, where |B''| <= 2 |p0 - 2 p1 + p2| for a quadratic and
// 6 max(|p0 - 2 p1 + p2|, |p1 - 2 p2 + p3|) for a cubic. Past most_curve_pieces: -1.
long pieces_for(const segment& s, double tolerance)
{
    if (s.order == 2) return 1;
    const point* p = s.p;
    double bend = length(p[0].x - 2 * p[1].x + p[2].x, p[0].y - 2 * p[1].y + p[2].y);
    double reach = 2 * bend;
    if (s.order == 4) {
        bend = std::max(bend, length(p[1].x - 2 * p[2].x + p[3].x, p[1].y - 2 * p[2].y + p[3].y));
        reach = 6 * bend;
    }
    const double n = std::ceil(std::sqrt(reach / (8 * tolerance)));
    if (!(n <= (double)most_curve_pieces)) return -1;
    return n < 1 ? 1 : (long)n;
}

// The point of s at parameter t, from the Bernstein form; the ends exactly.
point at(const segment& s, double t)
{
    if (t <= 0) return s.p[0];
    if (t >= 1) return s.p[s.order - 1];
    const double u = 1 - t;
    double w[4];
    if (s.order == 2) {
        w[0] = u;
        w[1] = t;
    } else if (s.order == 3) {
        w[0] = u * u;
        w[1] = 2 * u * t;
        w[2] = t * t;
    } else {
        w[0] = u * u * u;
        w[1] = 3 * u * u * t;
        w[2] = 3 * u * t * t;
        w[3] = t * t * t;
    }
    point r{0, 0};
    for (int32_t k = 0; k < s.order; k++) {
        r.x += w[k] * s.p[k].x;
        r.y += w[k] * s.p[k].y;
    }
    return r;
}

}  // namespace

status flatten(const outline& o, double tolerance, polyline* out)
{
    long most = 0;
    for (long i = 0; i < o.segments.length; i++) {
        const long n = pieces_for(o.segments[i], tolerance);
        if (n < 0) return status::too_large;
        most += n;
    }
    polyline pl;
    pl.pieces.reset(new (std::nothrow) piece[most > 0 ? most : 1]);
    pl.segment.reset(new (std::nothrow) long[most > 0 ? most : 1]);
    pl.u.reset(new (std::nothrow) double[most > 0 ? 2 * most : 2]);
    pl.ends.reset(new (std::nothrow) long[o.contour_ends.length > 0 ? o.contour_ends.length : 1]);
    if (!pl.pieces || !pl.segment || !pl.u || !pl.ends) return status::no_memory;
    long start = 0;
    for (long k = 0; k < o.contour_ends.length; k++) {
        for (long i = start; i < o.contour_ends[k]; i++) {
            const segment& s = o.segments[i];
            const long n = pieces_for(s, tolerance);
            point a = s.p[0];
            double ua = 0;
            for (long m = 1; m <= n; m++) {
                const double ub = (double)m / (double)n;
                const point b = at(s, ub);
                if (b.x != a.x || b.y != a.y) {
                    pl.segment[pl.count] = i;
                    pl.u[2 * pl.count] = ua;
                    pl.u[2 * pl.count + 1] = ub;
                    pl.pieces[pl.count++] = {a, b};
                    ua = ub;
                }
                a = b;
            }
        }
        pl.ends[pl.contours++] = pl.count;
        start = o.contour_ends[k];
    }
    *out = std::move(pl);
    return status::ok;
}

}  // namespace sdf
}  // namespace qov
