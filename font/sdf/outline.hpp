#ifndef QOV_SDF_OUTLINE_HPP
#define QOV_SDF_OUTLINE_HPP

// A glyph outline as plain geometry: closed contours of lines and quadratic and cubic Bézier
// segments, points in pixel units with y up. The builder fills one from a face's outline; the
// distance field reads it.

#include <cstdint>

#include "font/atlas/status.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace sdf
{

using atlas::status;

struct point
{
    double x = 0;
    double y = 0;
};

// A line (2 points), a quadratic (3) or a cubic (4): p[0] is the start, p[order - 1] the end,
// the points between are the curve's control points.
struct segment
{
    int32_t order = 2;
    point p[4];
};

segment line(point a, point b);
segment quadratic(point a, point c, point b);
segment cubic(point a, point c1, point c2, point b);

// The contours one after another: contour k is segments [ends[k - 1], ends[k]), ends[-1] = 0.
// A contour is closed: every segment starts exactly where the one before ends and the last
// ends where the first starts.
struct outline
{
    qovarray<segment> segments;
    qovarray<long> contour_ends;
};

// The point where s ends.
point end_point(const segment& s);

// Appends segs[0, n) as one contour, adding a line from the last end back to the first start
// when they differ. bad_argument for a null outline or segs, n < 1, an order other than 2, 3
// or 4, a point that is not finite, or a segment that does not start where the one before
// ends; no_memory. On failure *o is unchanged.
status append_contour(outline* o, const segment* segs, long n);

// True when every contour is non-empty and closed as outline says, the ends ascend within
// segments, every order is 2, 3 or 4 and every point is finite. An empty outline is closed.
bool is_closed(const outline& o);

// The box of every point of every segment, control points included, so it holds the curves
// but may be larger than their tight box. All zero for an outline without segments.
struct box
{
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};
box control_box(const outline& o);

}  // namespace sdf
}  // namespace qov

#endif
