// Outlines: contours closed as they are appended, broken ones refused, the control box.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "font/sdf/outline.hpp"

namespace qov
{
namespace
{

using sdf::point;
using sdf::segment;
using sdf::status;

// The first contour ends its quadratic at (2, 5), not back at (0, 0), so append_contour must add a
// closing line and count it in the contour, giving 3 segments.
TEST(Outline, AppendClosesAnOpenContourWithALine)
{
    sdf::outline o;
    const segment open[] = {sdf::line({0, 0}, {4, 0}), sdf::quadratic({4, 0}, {6, 3}, {2, 5})};
    ASSERT_EQ(sdf::append_contour(&o, open, 2), status::ok);
    ASSERT_EQ(o.segments.length, 3);
    ASSERT_EQ(o.contour_ends.length, 1);
    // contour_ends holds one past the index of each contour's last segment, so 3 segments give an
    // end of 3.
    EXPECT_EQ(o.contour_ends[0], 3);
    const segment& closing = o.segments[2];
    // A line carries order 2, one for each of its points p[0] and p[1]; the closing line runs from
    // the quadratic's end back to the first segment's start.
    EXPECT_EQ(closing.order, 2);
    EXPECT_EQ(closing.p[0].x, 2);
    EXPECT_EQ(closing.p[0].y, 5);
    EXPECT_EQ(closing.p[1].x, 0);
    EXPECT_EQ(closing.p[1].y, 0);
    EXPECT_TRUE(sdf::is_closed(o));

    // This triangle already returns to (10, 10), so no segment is added: 3 + 3 = 6, and the second
    // end counts from the start of the outline, not of its own contour.
    const segment closed[] = {sdf::line({10, 10}, {12, 10}), sdf::line({12, 10}, {11, 12}),
                              sdf::line({11, 12}, {10, 10})};
    ASSERT_EQ(sdf::append_contour(&o, closed, 3), status::ok);
    EXPECT_EQ(o.segments.length, 6);  // nothing added to a closed contour
    EXPECT_EQ(o.contour_ends[1], 6);
    EXPECT_TRUE(sdf::is_closed(o));
}

// Each case starts from a closed outline of 3 segments; a refused append must leave both segment
// and contour counts exactly as they were.
TEST(Outline, AppendRefusesBrokenContoursAndLeavesTheOutline)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    segment wrong_order = sdf::line({0, 0}, {1, 0});
    // sdf::line always builds a line, so the bad order is set by hand.
    wrong_order.order = 5;
    struct c
    {
        const char* what;
        segment segs[2];
        long n;
    };
    // The first case's segments meet at (1, 0) against (1, 1); an empty contour (n of 0) is
    // refused too.
    const c cases[] = {
        {"gap between segments", {sdf::line({0, 0}, {1, 0}), sdf::line({1, 1}, {0, 0})}, 2},
        {"order 5", {wrong_order, sdf::line({1, 0}, {0, 0})}, 2},
        {"not a number", {sdf::line({0, 0}, {nan, 0}), sdf::line({nan, 0}, {0, 0})}, 2},
        {"infinite", {sdf::quadratic({0, 0}, {inf, 1}, {1, 0}), sdf::line({1, 0}, {0, 0})}, 2},
        {"no segments", {}, 0},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.what);
        sdf::outline o;
        const segment first[] = {sdf::line({0, 0}, {1, 0}), sdf::line({1, 0}, {0, 1})};
        ASSERT_EQ(sdf::append_contour(&o, first, 2), status::ok);
        EXPECT_EQ(sdf::append_contour(&o, k.segs, k.n), status::bad_argument);
        EXPECT_EQ(o.segments.length, 3);
        EXPECT_EQ(o.contour_ends.length, 1);
        EXPECT_TRUE(sdf::is_closed(o));
    }
    const segment one[] = {sdf::line({0, 0}, {1, 0})};
    // A null outline, or a null segment array with a nonzero count, is refused before anything is
    // read.
    EXPECT_EQ(sdf::append_contour(nullptr, one, 1), status::bad_argument);
    sdf::outline o;
    EXPECT_EQ(sdf::append_contour(&o, nullptr, 1), status::bad_argument);
}

// Outlines put together by hand, as a converter might, which is_closed must see through.
TEST(Outline, IsClosedChecksEveryContour)
{
    // Appends a 2 x 2 square straight into the arrays, bypassing append_contour's checks; ends go
    // in as running counts, so two squares end at 4 and 8.
    auto square = [](sdf::outline* o) {
        const point p[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        for (int k = 0; k < 4; k++) o->segments.append(sdf::line(p[k], p[(k + 1) % 4]));
        o->contour_ends.append(o->segments.length);
    };
    sdf::outline empty;
    // An outline with no segments and no contours counts as closed.
    EXPECT_TRUE(sdf::is_closed(empty));
    sdf::outline good;
    square(&good);
    square(&good);
    EXPECT_TRUE(sdf::is_closed(good));

    struct c
    {
        const char* what;
        void (*spoil)(sdf::outline*);
    };
    // Each case spoils the second square or the contour list: 0.5 leaves a gap back to (0, 0),
    // resize(1) strands segments 4 to 7, an end of 4 makes the second contour empty, and 9 passes
    // the 8 segments.
    const c cases[] = {
        {"last end off the first start", [](sdf::outline* o) { o->segments[3].p[1].x = 0.5; }},
        {"segments outside every contour", [](sdf::outline* o) { o->contour_ends.resize(1); }},
        {"empty contour", [](sdf::outline* o) { o->contour_ends[1] = 4; }},
        {"ends past the segments", [](sdf::outline* o) { o->contour_ends[1] = 9; }},
        {"order 1", [](sdf::outline* o) { o->segments[5].order = 1; }},
        {"segments and no contour", [](sdf::outline* o) { o->contour_ends.resize(0); }},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.what);
        sdf::outline o;
        square(&o);
        square(&o);
        k.spoil(&o);
        EXPECT_FALSE(sdf::is_closed(o));
    }
}

TEST(Outline, ControlBoxHoldsEveryPoint)
{
    sdf::outline o;
    // An empty outline's box is all zeros.
    EXPECT_EQ(sdf::control_box(o).x0, 0);
    EXPECT_EQ(sdf::control_box(o).y1, 0);
    // The box takes every control point, so the cubic's off-curve points (-3, 9) and (7, -4) set
    // its corners.
    const segment s[] = {sdf::cubic({1, 2}, {-3, 9}, {7, -4}, {5, 2}), sdf::line({5, 2}, {1, 2})};
    ASSERT_EQ(sdf::append_contour(&o, s, 2), status::ok);
    const sdf::box b = sdf::control_box(o);
    EXPECT_EQ(b.x0, -3);
    EXPECT_EQ(b.y0, -4);
    EXPECT_EQ(b.x1, 7);
    EXPECT_EQ(b.y1, 9);
}

}  // namespace
}  // namespace qov
