// Outline building and checks.

#include "font/sdf/outline.hpp"

#include <algorithm>
#include <cmath>

namespace qov
{
namespace sdf
{

namespace
{

// Exact comparison with no tolerance, so contours chain only where coordinates match exactly; 0
// and -0 count as equal.
bool same(point a, point b) { return a.x == b.x && a.y == b.y; }

// A segment is usable when its order is 2 to 4 and each of its first order points is finite; slots
// past the order are not looked at.
bool sound(const segment& s)
{
    if (s.order < 2 || s.order > 4) return false;
    for (int32_t k = 0; k < s.order; k++)
        if (!std::isfinite(s.p[k].x) || !std::isfinite(s.p[k].y)) return false;
    return true;
}

// segs[0, n) sound and chained, each starting where the one before ends.
bool chained(const segment* segs, long n)
{
    for (long i = 0; i < n; i++) {
        if (!sound(segs[i])) return false;
        // Each segment after the first must start exactly where the previous one ends.
        if (i > 0 && !same(end_point(segs[i - 1]), segs[i].p[0])) return false;
    }
    return true;
}

}  // namespace

segment line(point a, point b)
{
    segment s;
    s.order = 2;
    s.p[0] = a;
    s.p[1] = b;
    return s;
}

segment quadratic(point a, point c, point b)
{
    segment s;
    s.order = 3;
    s.p[0] = a;
    s.p[1] = c;
    s.p[2] = b;
    return s;
}

segment cubic(point a, point c1, point c2, point b)
{
    segment s;
    s.order = 4;
    s.p[0] = a;
    s.p[1] = c1;
    s.p[2] = c2;
    s.p[3] = b;
    return s;
}

point end_point(const segment& s)
{
    // For an order outside 2 to 4 this reads p[0] rather than indexing past p[4].
    const int32_t k = (s.order >= 2 && s.order <= 4) ? s.order - 1 : 0;
    return s.p[k];
}

status append_contour(outline* o, const segment* segs, long n)
{
    if (o == nullptr || segs == nullptr || n < 1 || !chained(segs, n)) return status::bad_argument;
    // For example, segments (0,0)-(1,0), (1,0)-(1,1) and (1,1)-(0,1) leave the loop open, so one
    // line (0,1)-(0,0) is appended, making total old_segments + 4.
    const bool closing = !same(end_point(segs[n - 1]), segs[0].p[0]);
    const long old_segments = o->segments.length;
    const long old_contours = o->contour_ends.length;
    const long total = old_segments + n + (closing ? 1 : 0);
    // contour_ends grows before segments so that the second failure can still restore it.
    if (o->contour_ends.resize_insert(old_contours + 1) != qovarray_success)
        return status::no_memory;
    if (o->segments.resize_insert(total) != qovarray_success) {
        // Growth keeps the storage: a shorter length and a default slot undo it.
        o->contour_ends.length = old_contours;
        o->contour_ends[old_contours] = 0;
        return status::no_memory;
    }
    std::copy(segs, segs + n, o->segments.data + old_segments);
    if (closing) o->segments[total - 1] = line(end_point(segs[n - 1]), segs[0].p[0]);
    // The end is cumulative over all contours, one past this contour's last segment.
    o->contour_ends[old_contours] = total;
    return status::ok;
}

bool is_closed(const outline& o)
{
    long start = 0;
    for (long k = 0; k < o.contour_ends.length; k++) {
        const long end = o.contour_ends[k];
        // An end at or before start rejects an empty contour and ends that do not ascend.
        if (end <= start || end > o.segments.length) return false;
        if (!chained(o.segments.data + start, end - start)) return false;
        if (!same(end_point(o.segments[end - 1]), o.segments[start].p[0])) return false;
        start = end;
    }
    return start == o.segments.length;  // no segment outside every contour
}

box control_box(const outline& o)
{
    box b;
    bool first = true;
    for (long i = 0; i < o.segments.length; i++) {
        const segment& s = o.segments[i];
        // A segment with an invalid order contributes no points.
        const int32_t order = (s.order >= 2 && s.order <= 4) ? s.order : 0;
        for (int32_t k = 0; k < order; k++) {
            const point p = s.p[k];
            // The first point seeds the box, so an outline without points keeps the all-zero
            // default.
            if (first) {
                b = {p.x, p.y, p.x, p.y};
                first = false;
            }
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
    }
    return b;
}

}  // namespace sdf
}  // namespace qov
