// Shapes for distance-field tests, and the truth about them worked out another way: the
// outline cut very finely, filled-ness by casting a ray, and dense samples of the boundary of
// the union, kept where a small step to either side changes filled-ness.

#include "outline_truth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qov
{
namespace sdftest
{

// Each point joins the next, and the last wraps back to the first, so the contour always closes;
// an empty list gives no segments and one point gives a single zero-length line.
std::vector<segment> polygon(const std::vector<point>& p)
{
    std::vector<segment> s;
    for (size_t k = 0; k < p.size(); k++) s.push_back(sdf::line(p[k], p[(k + 1) % p.size()]));
    return s;
}

std::vector<segment> rectangle(double x0, double y0, double x1, double y1)
{
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});  // counter-clockwise, y up
}

// n quadratic arcs on a circle, counter-clockwise.
std::vector<segment> circle(point c, double r, int n)
{
    std::vector<segment> s;
    // The control point sits on the bisector at r / cos(half the arc's angle), where the tangents
    // at the arc's two ends meet; for r = 17 and n = 8 that is about 18.4 from the centre.
    const double reach = r / std::cos(pi / n);
    for (int k = 0; k < n; k++) {
        const double a0 = 2 * pi * k / n, a1 = 2 * pi * (k + 1) / n, am = (a0 + a1) / 2;
        const point from{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
        // The last arc ends on the very point the first arc starts from, not on a recomputed
        // cos/sin of 2π, so the contour closes exactly.
        const point to = k + 1 == n ? point{c.x + r, c.y}
                                    : point{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
        s.push_back(sdf::quadratic(k == 0 ? point{c.x + r, c.y} : from,
                                   {c.x + reach * std::cos(am), c.y + reach * std::sin(am)}, to));
    }
    // Copying each previous end makes consecutive arcs share bit-identical points, whatever
    // rounding the sin/cos calls give.
    for (int k = 1; k < n; k++) s[k].p[0] = s[k - 1].p[2];  // exactly chained
    return s;
}

// A lopsided blob of four cubics, counter-clockwise.
std::vector<segment> blob(point c)
{
    // The four cubics run e → n → w → s → e, each ending where the next begins. Around c = (6, 2),
    // the anchors reach from x = -13 to 23 and y = -10 to 16.
    const point e{c.x + 17, c.y + 2}, n{c.x - 3, c.y + 14}, w{c.x - 19, c.y - 1},
        s{c.x + 1, c.y - 12};
    return {sdf::cubic(e, {e.x + 2, e.y + 11}, {n.x + 12, n.y + 3}, n),
            sdf::cubic(n, {n.x - 7, n.y}, {w.x, w.y + 12}, w),
            sdf::cubic(w, {w.x + 1, w.y - 9}, {s.x - 14, s.y}, s),
            sdf::cubic(s, {s.x + 20, s.y - 1}, {e.x - 3, e.y - 16}, e)};
}

std::vector<segment> reversed(const std::vector<segment>& in)
{
    std::vector<segment> out;
    // The `k-- > 0` test counts down from size - 1 to 0 without unsigned wraparound; empty input
    // gives empty output.
    for (size_t k = in.size(); k-- > 0;) {
        segment s = in[k];
        // Reversing both the segment order and each segment's points flips the direction and keeps
        // every end joined to the next start.
        std::reverse(s.p, s.p + s.order);
        out.push_back(s);
    }
    return out;
}

sdf::outline make(const std::vector<std::vector<segment>>& contours)
{
    sdf::outline o;
    for (const auto& c : contours)
        EXPECT_EQ(sdf::append_contour(&o, c.data(), (long)c.size()), sdf::status::ok);
    return o;
}

sdf::outline reversed(const sdf::outline& o)
{
    std::vector<std::vector<segment>> contours;
    long start = 0;
    for (long k = 0; k < o.contour_ends.length; k++) {
        // Contour k is the half-open slice [previous end, contour_ends[k]) of the segment array.
        contours.emplace_back(o.segments.data + start, o.segments.data + o.contour_ends[k]);
        contours.back() = reversed(contours.back());
        start = o.contour_ends[k];
    }
    return make(contours);
}

point de_casteljau(const segment& s, double t)
{
    point q[4];
    std::copy(s.p, s.p + s.order, q);
    // Each round interpolates neighbours and leaves one point fewer; after order - 1 rounds q[0]
    // is the point at t. For a line, one round gives a + t(b - a).
    for (int r = s.order - 1; r > 0; r--)
        for (int k = 0; k < r; k++)
            q[k] = {q[k].x + t * (q[k + 1].x - q[k].x), q[k].y + t * (q[k + 1].y - q[k].y)};
    return q[0];
}

std::vector<fine_piece> cut_finely(const sdf::outline& o)
{
    std::vector<fine_piece> f;
    for (long i = 0; i < o.segments.length; i++) {
        const segment& s = o.segments[i];
        // A line piece is exact as it is; curves are cut into 200 pieces, and neighbouring pieces
        // share their evaluated points.
        const int steps = s.order == 2 ? 1 : 200;
        for (int k = 0; k < steps; k++)
            f.push_back({de_casteljau(s, (double)k / steps), de_casteljau(s, (double)(k + 1) / steps)});
    }
    return f;
}

// A ray towards +x, each crossing counted with the piece's direction.
bool filled(const std::vector<fine_piece>& f, point p)
{
    int w = 0;
    for (const fine_piece& s : f) {
        // A piece counts only when exactly one end lies strictly above p.y. A shared vertex is
        // then counted once, and horizontal pieces, which would divide by zero next, are skipped.
        if ((s.a.y > p.y) == (s.b.y > p.y)) continue;
        const double x = s.a.x + (p.y - s.a.y) / (s.b.y - s.a.y) * (s.b.x - s.a.x);
        // Upward crossings add 1 and downward ones subtract 1, so any nonzero total means filled.
        if (x > p.x) w += s.b.y > s.a.y ? 1 : -1;
    }
    return w != 0;
}

// Points every `gap` along the pieces where filled-ness differs a hair to either side.
std::vector<point> boundary_samples(const std::vector<fine_piece>& f, double gap)
{
    const double hair = 1e-4;
    std::vector<point> kept;
    for (const fine_piece& s : f) {
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, len = std::hypot(dx, dy);
        if (len == 0) continue;
        // (-dy, dx) / len is the unit normal to the left, scaled to the hair.
        const double nx = -dy / len * hair, ny = dx / len * hair;
        // Rounding up keeps the step at most gap; len 1 with gap 4/512 gives n = 128.
        const int n = (int)std::ceil(len / gap);
        for (int k = 0; k <= n; k++) {
            const point p{s.a.x + dx * k / n, s.a.y + dy * k / n};
            // Edges swallowed by the union, or shared by two contours wound opposite ways, are
            // filled or empty on both sides and are dropped.
            if (filled(f, {p.x + nx, p.y + ny}) != filled(f, {p.x - nx, p.y - ny}))
                kept.push_back(p);
        }
    }
    return kept;
}

const std::vector<shape_case>& shape_cases()
{
    // Fields after the name are build, left, top, width, height and spread. The blob case's field
    // spans x -0.3 to 29.7 and y -7.8 to 14.2, while its anchors reach x = -13, y = 16 and y =
    // -10.
    static const std::vector<shape_case> cases = {
    {"square", [] { return make({rectangle(10, 10, 38, 38)}); }, 0, 48, 48, 48, 4},
    {"square wound clockwise", [] { return make({reversed(rectangle(10, 10, 38, 38))}); }, 0, 48,
     48, 48, 4},
    {"triangle off the grid", [] { return make({polygon({{-16, -14}, {17, -9}, {-3, 19}})}); },
     -24.25, 23.6, 48, 48, 6},
    {"circle of quadratics", [] { return make({circle({24, 24}, 17, 8)}); }, 0, 48, 48, 48, 5},
    {"small circle, spread 1", [] { return make({circle({12, 12}, 7.3, 6)}); }, 0, 24, 24, 24, 1},
    {"blob of cubics", [] { return make({blob({24, 24})}); }, 0, 48, 48, 48, 8},
    {"square with a round hole",
     [] { return make({rectangle(6, 6, 42, 42), reversed(circle({24, 24}, 10, 8))}); }, 0, 48,
     48, 48, 6},
    {"two overlapping squares",
     [] { return make({rectangle(6, 6, 30, 30), rectangle(18, 18, 42, 42)}); }, 0, 48, 48, 48, 4},
    {"overlapping circles, one clockwise",
     [] { return make({circle({18, 22}, 12, 8), reversed(circle({30, 26}, 11, 8))}); }, 0, 48,
     48, 48, 8},
    {"overlapping circles, same way",
     [] { return make({circle({18, 22}, 12, 8), circle({30, 26}, 11, 8)}); }, 0, 48, 48, 48, 8},
    {"squares sharing an edge",
     [] { return make({rectangle(8, 8, 24, 40), rectangle(24, 8, 40, 40)}); }, 0, 48, 48, 48, 6},
    {"square inside a square, same way",
     [] { return make({rectangle(6, 6, 42, 42), rectangle(16, 16, 32, 32)}); }, 0, 48, 48, 48, 8},
    {"five-pointed star, one contour",
     [] {
         std::vector<point> p;
         // Stepping by 4π/5 visits every second vertex of a regular pentagon, so the contour
         // crosses itself, and its central pentagon has winding 2 and counts as filled.
         for (int k = 0; k < 5; k++)
             p.push_back({24 + 21 * std::cos(pi / 2 + k * 4 * pi / 5),
                          24 + 21 * std::sin(pi / 2 + k * 4 * pi / 5)});
         return make({polygon(p)});
     },
     0, 48, 48, 48, 6},
    {"blob past the field's edges", [] { return make({blob({6, 2})}); }, -0.3, 14.2, 30, 22, 7},
};
    return cases;
}

}  // namespace sdftest
}  // namespace qov
