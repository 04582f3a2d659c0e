// Which pixel centres are filled: a nonzero scanline fill.

#include "font/sdf/field_grid.hpp"

#include <memory>
#include <new>

namespace qov
{
namespace sdf
{

namespace
{

struct crossing
{
    double x;
    int32_t dir;  // +1 upward, -1 downward
};

// Rows whose centre line s crosses, half open at the top so that a contour through a vertex
// is counted once: s.a.y <= y < s.b.y or s.b.y <= y < s.a.y.
bool crossed_rows(const piece& s, const frame& f, long* j0, long* j1)
{
    // lo_y < hi_y drops horizontal pieces, which never meet a centre line under the half-open
    // rule. The row range is widened by one on each side so that rounding cannot lose a row, and
    // crosses then tests each row exactly.
    const double lo_y = std::min(s.a.y, s.b.y), hi_y = std::max(s.a.y, s.b.y);
    return lo_y < hi_y &&
           index_range(f.top - 0.5 - hi_y - 1, f.top - 0.5 - lo_y + 1, f.height, j0, j1);
}

bool crosses(const piece& s, double y)
{
    return std::min(s.a.y, s.b.y) <= y && y < std::max(s.a.y, s.b.y);
}

}  // namespace

// Each row's crossings sorted by x and summed from the left.
status fill(const polyline& pl, const frame& f, bool* inside)
{
    // A counting sort by row: first[j + 1] counts row j's crossings, and after the running sum
    // first[j] is where row j starts in all, with first[height] the total.
    std::unique_ptr<long[]> first(new (std::nothrow) long[(size_t)f.height + 1]());
    if (!first) return status::no_memory;
    for (long k = 0; k < pl.count; k++) {
        long j0, j1;
        if (!crossed_rows(pl.pieces[k], f, &j0, &j1)) continue;
        for (long j = j0; j <= j1; j++)
            if (crosses(pl.pieces[k], f.row_y(j))) first[j + 1]++;
    }
    for (long j = 0; j < f.height; j++) first[j + 1] += first[j];
    const long total = first[f.height];
    std::unique_ptr<crossing[]> all(new (std::nothrow) crossing[total > 0 ? total : 1]);
    // next[j] is row j's write cursor, starting at first[j].
    std::unique_ptr<long[]> next(new (std::nothrow) long[(size_t)f.height]);
    if (!all || !next) return status::no_memory;
    std::copy(first.get(), first.get() + f.height, next.get());
    for (long k = 0; k < pl.count; k++) {
        const piece& s = pl.pieces[k];
        long j0, j1;
        if (!crossed_rows(s, f, &j0, &j1)) continue;
        for (long j = j0; j <= j1; j++) {
            const double y = f.row_y(j);
            if (!crosses(s, y)) continue;
            // The divisor is never zero here, because crosses rejects a piece with equal end
            // heights. Outline y grows upward (row_y falls as j grows), so dir is +1 when the
            // piece runs upward.
            const double x = s.a.x + (y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y);
            all[next[j]++] = {x, s.b.y > s.a.y ? 1 : -1};
        }
    }
    for (long j = 0; j < f.height; j++) {
        crossing* c = all.get() + first[j];
        const long n = first[j + 1] - first[j];
        std::sort(c, c + n, [](const crossing& p, const crossing& q) { return p.x < q.x; });
        long w = 0, m = 0;
        bool* row = inside + (int64_t)j * f.width;
        for (long i = 0; i < f.width; i++) {
            const double x = f.column_x(i);
            // Crossings strictly left of the centre add their direction. Example: an outer contour
            // crossing at x = 2 (+1) and x = 8 (-1) gives w = 1 at a centre of 5 and 0 at 9. A
            // hole wound the other way brings w back to 0.
            for (; m < n && c[m].x < x; m++) w += c[m].dir;
            row[i] = w != 0;
        }
    }
    return status::ok;
}

piece_on_curve locate(const polyline& pl, const boundary_source& src)
{
    // The piece's t0 and t1 map linearly onto the segment parameters at its ends. Example: u0 =
    // 0.2, u1 = 0.4 and t0 = 0.5 give ua = 0.3.
    const double u0 = pl.u[2 * src.piece], u1 = pl.u[2 * src.piece + 1];
    const double ua = u0 + src.t0 * (u1 - u0), ub = u0 + src.t1 * (u1 - u0);
    // Past a cut the curve runs inside the filled union and is no boundary.
    return {pl.segment[src.piece], ua, ub, src.t0 > 0 ? ua : 0, src.t1 < 1 ? ub : 1};
}

curve_foot exact_foot(const outline& o, const piece& sub, const piece_on_curve& at, double x,
                      double y, double d2, double tolerance)
{
    const double ex = sub.b.x - sub.a.x, ey = sub.b.y - sub.a.y;
    const double l2 = ex * ex + ey * ey;
    // The point's projection onto the piece, clamped to [0, 1], seeds the curve search at the
    // matching segment parameter.
    double t = l2 > 0 ? ((x - sub.a.x) * ex + (y - sub.a.y) * ey) / l2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const segment& s = o.segments[at.segment];
    if (s.order > 2) {
        const curve_foot f = foot_on(s, {x, y}, at.ua + t * (at.ub - at.ua), at.lo, at.hi);
        const double d = std::sqrt(d2);
        // The curve's foot is kept only if it is within tolerance of the piece's distance.
        // Example: d = 3 and tolerance 0.0625 accept f.d2 between 2.9375² and 3.0625².
        const double near = d > tolerance ? d - tolerance : 0, far = d + tolerance;
        if (f.d2 <= far * far && f.d2 >= near * near) return f;
    }
    // A line is its own piece, whose foot is exact; a search that strayed falls back to it.
    curve_foot f;
    f.at = {sub.a.x + t * ex, sub.a.y + t * ey};
    f.tangent = {ex, ey};
    f.d2 = d2;
    f.at_end = t <= 0 || t >= 1;
    return f;
}

double true_distance(const curve_foot& f, bool forward, double x, double y, double tolerance,
                     bool inside)
{
    const double d = std::sqrt(f.d2);
    // Only near the outline and at a tangent foot does the curve's side override the fill. A
    // positive cross product puts the point left of the tangent, which is inside when forward. A
    // zero result keeps the fill's answer.
    if (d < tolerance && !f.at_end) {
        const double side = f.tangent.x * (y - f.at.y) - f.tangent.y * (x - f.at.x);
        if (side != 0) inside = (side > 0) == forward;
    }
    return inside ? d : -d;
}

double true_distance(const outline& o, const piece& sub, const piece_on_curve& at, bool forward,
                     double x, double y, double d2, double tolerance, bool inside)
{
    return true_distance(exact_foot(o, sub, at, x, y, d2, tolerance), forward, x, y, tolerance,
                         inside);
}

status prepare_field(const outline& o, double left, double top, int32_t width, int32_t height,
                     int32_t spread, const unsigned char* pixels, polyline* pl)
{
    if (pixels == nullptr || width < 1 || height < 1 || spread < 1 || !is_closed(o) ||
        !std::isfinite(left) || !std::isfinite(top))
        return status::bad_argument;
    // The product is formed in 64 bits so it cannot overflow before the comparison.
    if ((int64_t)width * height >= ((int64_t)1 << 31)) return status::too_large;
    return flatten(o, flattening(spread), pl);
}

}  // namespace sdf
}  // namespace qov
