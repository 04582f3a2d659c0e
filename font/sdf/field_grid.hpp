#ifndef QOV_SDF_FIELD_GRID_HPP
#define QOV_SDF_FIELD_GRID_HPP

// The pixel grid a field is measured on, and the steps every kind of field shares: which
// pixels lie near a piece, which are filled, and how a distance becomes a byte. Internal to
// sdf/.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "font/sdf/curve_distance.hpp"
#include "font/sdf/flatten.hpp"
#include "font/sdf/union_boundary.hpp"

namespace qov
{
namespace sdf
{

// Where the field lies in outline units.
struct frame
{
    double left;
    double top;
    int32_t width;
    int32_t height;

    double row_y(long j) const { return top - (double)j - 0.5; }
    double column_x(long i) const { return left + (double)i + 0.5; }
};

// The whole numbers in [lo, hi] that are also in [0, n).
inline bool index_range(double lo, double hi, int32_t n, long* first, long* last)
{
    lo = std::ceil(lo);
    hi = std::floor(hi);
    if (!(lo <= hi) || hi < 0 || lo > (double)n - 1) return false;
    *first = lo < 0 ? 0 : (long)lo;
    *last = hi > (double)n - 1 ? (long)n - 1 : (long)hi;
    return true;
}

// Calls visit(pixel index, squared distance to s) for every pixel within `reach` of s, and
// perhaps a few beyond it. Row by row, only the columns the part of s inside the row's band
// of height 2 x reach can reach. This is the inner loop of every field: the foot of each
// pixel on s comes from one multiplication by the piece's inverse squared length.
template <typename Visit>
void for_each_within(const piece& s, const frame& f, double reach, Visit visit)
{
    long j0, j1;
    const double lo_y = std::min(s.a.y, s.b.y), hi_y = std::max(s.a.y, s.b.y);
    if (!index_range(f.top - 0.5 - hi_y - reach, f.top - 0.5 - lo_y + reach, f.height, &j0, &j1))
        return;
    const double ex = s.b.x - s.a.x, ey = s.b.y - s.a.y;
    const double l2 = ex * ex + ey * ey;
    const double inv = l2 > 0 ? 1 / l2 : 0;
    const double x0 = f.left + 0.5 - s.a.x;  // column 0's x from s.a
    for (long j = j0; j <= j1; j++) {
        const double y = f.row_y(j);
        double t0 = 0, t1 = 1;
        if (ey != 0) {
            t0 = (y - reach - s.a.y) / ey;
            t1 = (y + reach - s.a.y) / ey;
            if (t0 > t1) std::swap(t0, t1);
            t0 = std::max(t0, 0.0);
            t1 = std::min(t1, 1.0);
            if (t0 > t1) continue;
        }
        const double xa = s.a.x + t0 * ex, xb = s.a.x + t1 * ex;
        long i0, i1;
        if (!index_range(std::min(xa, xb) - reach - f.left - 0.5,
                         std::max(xa, xb) + reach - f.left - 0.5, f.width, &i0, &i1))
            continue;
        const int64_t row = (int64_t)j * f.width;
        const double vy = y - s.a.y, wy = vy - ey;
        // Along a row the foot's parameter t grows by ex / l2 a column. Where it lies in
        // [0, 1] the distance is to the line, whose cross product with the pixel changes by
        // -ey a column; on either side it is to an end.
        long m0 = i0, m1 = i1;  // the columns whose foot lies within s
        if (ex != 0) {
            const double at_a = -(x0 * ex + vy * ey) / ex;  // column where t = 0
            const double at_b = at_a + l2 / ex;             // column where t = 1
            const double lo = std::min(at_a, at_b), hi = std::max(at_a, at_b);
            m0 = lo > (double)i1 ? i1 + 1 : std::max(i0, (long)std::ceil(lo));
            m1 = hi < (double)i0 ? i0 - 1 : std::min(i1, (long)std::floor(hi));
        } else if (vy * ey < 0 || vy * ey > l2) {
            m0 = i1 + 1;  // the whole row sees one end
            m1 = i1;
        }
        // Columns before the middle see the end t falls to there: a when t grows with i.
        const bool a_first = ex > 0 || (ex == 0 && vy * ey < 0);
        const double before_x = a_first ? x0 : x0 - ex, before_y = a_first ? vy : wy;
        const double after_x = a_first ? x0 - ex : x0, after_y = a_first ? wy : vy;
        for (long i = i0; i < m0 && i <= i1; i++) {
            const double dx = before_x + (double)i;
            visit(row + i, dx * dx + before_y * before_y);
        }
        if (m0 <= m1) {
            double c = ex * vy - ey * (x0 + (double)m0);
            for (long i = m0; i <= m1; i++, c -= ey) visit(row + i, c * c * inv);
        }
        for (long i = std::max(m1 + 1, i0); i <= i1; i++) {
            const double dx = after_x + (double)i;
            visit(row + i, dx * dx + after_y * after_y);
        }
    }
}

// What every field asks of its arguments: bad_argument for null pixels, a width or height
// < 1, a spread < 1, a position that is not finite or an outline that is not closed;
// too_large for 2^31 texels or more. Otherwise flattens o for a field of that spread (within
// flattening(spread)) into *pl: too_large, no_memory.
status prepare_field(const outline& o, double left, double top, int32_t width, int32_t height,
                     int32_t spread, const unsigned char* pixels, polyline* pl);

// Where a boundary piece lies on the outline: its segment, the segment's parameters at the
// piece's a and b, and how far along the segment a search may go (to the union's cuts).
struct piece_on_curve
{
    long segment;
    double ua;
    double ub;
    double lo;
    double hi;
};

// The piece_on_curve of a part of the boundary that came from src.
piece_on_curve locate(const polyline& pl, const boundary_source& src);

// The nearest point of the outline's curve under boundary piece `sub` to (x, y), searched from
// the foot on the piece, d2 the squared distance to the piece itself. The curve lies within
// `tolerance` of its pieces, so its distance differs from d2's root by no more: a search that
// ends further off has left the part of the curve the piece stands for, and the piece's own
// foot is kept.
curve_foot exact_foot(const outline& o, const piece& sub, const piece_on_curve& at, double x,
                      double y, double d2, double tolerance);

// The signed distance (inside positive) at (x, y) from its nearest boundary piece `sub`, d2 the
// squared distance to the piece, forward: the fill lies left of the piece, inside: the
// flattened fill there. Far from the outline the fill is right; within the flattening's
// tolerance of it, the side of the curve at the foot decides, unless the foot is a vertex.
double true_distance(const outline& o, const piece& sub, const piece_on_curve& at, bool forward,
                     double x, double y, double d2, double tolerance, bool inside);

// The same from the foot exact_foot found for (x, y).
double true_distance(const curve_foot& f, bool forward, double x, double y, double tolerance,
                     bool inside);

// The tolerance fields flatten to, for a spread.
inline double flattening(double spread) { return spread / 128; }

// Sets inside[] to the nonzero fill of pl at every pixel centre. no_memory.
status fill(const polyline& pl, const frame& f, bool* inside);

// The byte for a signed distance d (pixels, inside positive):
// clamp(floor(128 + d x 128 / spread + 1/2), 0, 255).
inline unsigned char value(double d, double spread)
{
    // Truncation is the floor on [0, 255); the clamps take the rest, and NaN to 0.
    const double v = 128.0 + d * 128.0 / spread + 0.5;
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : (unsigned char)(int)v;
}

}  // namespace sdf
}  // namespace qov

#endif
