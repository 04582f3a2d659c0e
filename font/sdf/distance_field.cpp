// Signed distance fields: the distance to the union's boundary where it is under spread, the
// sign from a nonzero scanline fill at the pixel centres.

#include "font/sdf/distance_field.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "font/sdf/flatten.hpp"
#include "font/sdf/union_boundary.hpp"

namespace qov
{
namespace sdf
{

namespace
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
bool index_range(double lo, double hi, int32_t n, long* first, long* last)
{
    lo = std::ceil(lo);
    hi = std::floor(hi);
    if (!(lo <= hi) || hi < 0 || lo > (double)n - 1) return false;
    *first = lo < 0 ? 0 : (long)lo;
    *last = hi > (double)n - 1 ? (long)n - 1 : (long)hi;
    return true;
}

double distance2(const piece& s, double x, double y)
{
    const double ex = s.b.x - s.a.x, ey = s.b.y - s.a.y;
    const double l2 = ex * ex + ey * ey;
    double t = l2 > 0 ? ((x - s.a.x) * ex + (y - s.a.y) * ey) / l2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double dx = x - (s.a.x + t * ex), dy = y - (s.a.y + t * ey);
    return dx * dx + dy * dy;
}

// Lowers dist2 to the squared distance to s at every pixel within `reach` of it. Row by row,
// only the columns the part of s inside the row's band of height 2 x reach can reach.
void measure(const piece& s, const frame& f, double reach, float* dist2)
{
    long j0, j1;
    const double lo_y = std::min(s.a.y, s.b.y), hi_y = std::max(s.a.y, s.b.y);
    if (!index_range(f.top - 0.5 - hi_y - reach, f.top - 0.5 - lo_y + reach, f.height, &j0, &j1))
        return;
    const double dy = s.b.y - s.a.y;
    for (long j = j0; j <= j1; j++) {
        const double y = f.row_y(j);
        double t0 = 0, t1 = 1;
        if (dy != 0) {
            t0 = (y - reach - s.a.y) / dy;
            t1 = (y + reach - s.a.y) / dy;
            if (t0 > t1) std::swap(t0, t1);
            t0 = std::max(t0, 0.0);
            t1 = std::min(t1, 1.0);
            if (t0 > t1) continue;
        }
        const double xa = s.a.x + t0 * (s.b.x - s.a.x), xb = s.a.x + t1 * (s.b.x - s.a.x);
        long i0, i1;
        if (!index_range(std::min(xa, xb) - reach - f.left - 0.5,
                         std::max(xa, xb) + reach - f.left - 0.5, f.width, &i0, &i1))
            continue;
        float* row = dist2 + (int64_t)j * f.width;
        for (long i = i0; i <= i1; i++) {
            const double d2 = distance2(s, f.column_x(i), y);
            if (d2 < (double)row[i]) row[i] = (float)d2;
        }
    }
}

struct crossing
{
    double x;
    int32_t dir;  // +1 upward, -1 downward
};

// Rows whose centre line s crosses, half open at the top so that a contour through a vertex
// is counted once: s.a.y <= y < s.b.y or s.b.y <= y < s.a.y.
bool crossed_rows(const piece& s, const frame& f, long* j0, long* j1)
{
    const double lo_y = std::min(s.a.y, s.b.y), hi_y = std::max(s.a.y, s.b.y);
    return lo_y < hi_y &&
           index_range(f.top - 0.5 - hi_y - 1, f.top - 0.5 - lo_y + 1, f.height, j0, j1);
}

bool crosses(const piece& s, double y)
{
    return std::min(s.a.y, s.b.y) <= y && y < std::max(s.a.y, s.b.y);
}

// Sets inside[] to the nonzero fill of pl at every pixel centre: each row's crossings sorted
// by x and summed from the left. no_memory.
status fill(const polyline& pl, const frame& f, bool* inside)
{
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
            for (; m < n && c[m].x < x; m++) w += c[m].dir;
            row[i] = w != 0;
        }
    }
    return status::ok;
}

unsigned char value(double d, double spread)
{
    const double v = std::floor(128.0 + d * 128.0 / spread + 0.5);
    return (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

status signed_distance_field(const outline& o, double left, double top, int32_t width,
                             int32_t height, const field_options& opt, unsigned char* pixels)
{
    if (pixels == nullptr || width < 1 || height < 1 || opt.spread < 1 || !is_closed(o) ||
        !std::isfinite(left) || !std::isfinite(top))
        return status::bad_argument;
    const int64_t area = (int64_t)width * height;
    if (area >= ((int64_t)1 << 31)) return status::too_large;
    const double spread = opt.spread;
    polyline pl;
    status st = flatten(o, spread / 1024, &pl);
    if (st != status::ok) return st;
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
