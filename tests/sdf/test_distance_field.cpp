// Distance fields against a truth worked out here another way: the outline cut very finely,
// filled-ness by casting a ray, and the distance to dense samples of the boundary of the
// union, kept where a small step to either side changes filled-ness.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "font/sdf/distance_field.hpp"
#include "outline_truth.hpp"

namespace qov
{
namespace
{

using namespace sdftest;
using sdf::point;
using sdf::segment;
using sdf::status;

std::vector<unsigned char> truth(const sdf::outline& o, double left, double top, int w, int h,
                                 int spread)
{
    const std::vector<fine_piece> f = cut_finely(o);
    // Samples spread / 512 apart overstate a distance by at most spread / 1024: 1/8 of a step.
    const std::vector<point> edge = boundary_samples(f, spread / 512.0);
    std::vector<unsigned char> v((size_t)w * h);
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            const point c{left + i + 0.5, top - j - 0.5};
            double d2 = 1e300;
            for (const point& p : edge)
                d2 = std::min(d2, (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
            const double d = filled(f, c) ? std::sqrt(d2) : -std::sqrt(d2);
            const long r = std::lround(128 + d / spread * 128);
            v[(size_t)j * w + i] = (unsigned char)std::max(0L, std::min(255L, r));
        }
    }
    return v;
}

// ---- the cases

TEST(DistanceField, EveryPixelWithinOneOfTheTruth)
{
    long off_by_one = 0, pixels = 0;
    for (const shape_case& k : shape_cases()) {
        SCOPED_TRACE(k.name);
        const sdf::outline o = k.build();
        sdf::field_options opt;
        opt.spread = k.spread;
        std::vector<unsigned char> ours((size_t)k.width * k.height, 77);
        ASSERT_EQ(sdf::signed_distance_field(o, k.left, k.top, k.width, k.height, opt, ours.data()),
                  status::ok);
        const std::vector<unsigned char> want = truth(o, k.left, k.top, k.width, k.height, k.spread);
        // A truth that is all one value would prove nothing.
        ASSERT_NE(std::count_if(want.begin(), want.end(), [](int v) { return v > 128; }), 0);
        ASSERT_NE(std::count_if(want.begin(), want.end(), [](int v) { return v < 128; }), 0);
        long bad = 0;
        for (int j = 0; j < k.height; j++) {
            for (int i = 0; i < k.width; i++) {
                const size_t p = (size_t)j * k.width + i;
                const int diff = std::abs((int)ours[p] - (int)want[p]);
                off_by_one += diff == 1;
                if (diff > 1 && bad++ < 5)
                    ADD_FAILURE() << "pixel (" << i << ", " << j << "): " << (int)ours[p]
                                  << ", truth " << (int)want[p];
            }
        }
        EXPECT_EQ(bad, 0);
        pixels += (long)ours.size();
    }
    RecordProperty("pixels", (int)pixels);
    RecordProperty("off_by_one", (int)off_by_one);
}

// Nonzero fill makes the direction of every contour irrelevant, so the bytes are the same.
TEST(DistanceField, ReversingEveryContourChangesNothing)
{
    for (const shape_case& k : shape_cases()) {
        SCOPED_TRACE(k.name);
        sdf::field_options opt;
        opt.spread = k.spread;
        std::vector<unsigned char> ahead((size_t)k.width * k.height), back(ahead.size());
        ASSERT_EQ(sdf::signed_distance_field(k.build(), k.left, k.top, k.width, k.height, opt,
                                             ahead.data()),
                  status::ok);
        ASSERT_EQ(sdf::signed_distance_field(reversed(k.build()), k.left, k.top, k.width,
                                             k.height, opt, back.data()),
                  status::ok);
        EXPECT_EQ(ahead, back);
    }
}

// Pixels a field built from every edge would get wrong: they lie next to an edge that the
// union swallows, and far from its boundary.
TEST(DistanceField, EdgesInsideTheUnionAreNoBoundary)
{
    struct c
    {
        const char* name;
        std::vector<std::vector<segment>> contours;
        int i, j;  // the pixel, centre (i + 1/2, 47.5 - j)
    };
    const c cases[] = {
        {"overlap beside the first square's right edge",
         {rectangle(6, 6, 30, 30), rectangle(18, 18, 42, 42)}, 29, 24},
        {"on the shared edge", {rectangle(8, 8, 24, 40), rectangle(24, 8, 40, 40)}, 23, 24},
        {"beside the inner square", {rectangle(6, 6, 42, 42), rectangle(16, 16, 32, 32)}, 32, 24},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<unsigned char> v(48 * 48);
        sdf::field_options opt;
        opt.spread = 4;
        ASSERT_EQ(sdf::signed_distance_field(make(k.contours), 0, 48, 48, 48, opt, v.data()),
                  status::ok);
        EXPECT_EQ(v[(size_t)k.j * 48 + k.i], 255);
    }
}

// 128 means on the outline (the renderer centres its coverage ramp there), and the rest is
// 128 + d x 128 / spread rounded half up: exact values at distances known by construction.
TEST(DistanceField, ValuesAtKnownDistances)
{
    struct c
    {
        int spread;
        double x, y;  // a pixel centre, in the rectangle's units
        int want;
    };
    // The rectangle (10.5, 10.5) ... (30.5, 20.5): its edges run through pixel centres.
    const c cases[] = {
        {8, 10.5, 15.5, 128},  {8, 30.5, 15.5, 128}, {8, 20.5, 10.5, 128}, {8, 14.5, 15.5, 192},
        {8, 6.5, 15.5, 64},    {8, 20.5, 15.5, 208}, {8, 20.5, 1.5, 0},     {8, 11.5, 15.5, 144},
        {3, 11.5, 15.5, 171},  {3, 9.5, 15.5, 85},   {3, 8.5, 15.5, 43},    {3, 20.5, 15.5, 255},
        {256, 11.5, 15.5, 129}, {256, 9.5, 15.5, 128}, {256, 0.5, 0.5, 121},
    };
    const sdf::outline o = make({rectangle(10.5, 10.5, 30.5, 20.5)});
    for (const c& k : cases) {
        SCOPED_TRACE(testing::Message() << "spread " << k.spread << " at " << k.x << ", " << k.y);
        std::vector<unsigned char> v(40 * 30);
        sdf::field_options opt;
        opt.spread = k.spread;
        ASSERT_EQ(sdf::signed_distance_field(o, 0, 30, 40, 30, opt, v.data()), status::ok);
        const int i = (int)(k.x - 0.5), j = (int)(29.5 - k.y);  // centre (i + 1/2, 30 - j - 1/2)
        EXPECT_EQ(v[(size_t)j * 40 + i], k.want);
    }
}

TEST(DistanceField, NothingToFillIsAllOutside)
{
    struct c
    {
        const char* name;
        sdf::outline o;
    };
    c cases[] = {{"no contours", sdf::outline()},
                 {"far off the field", make({rectangle(500, 500, 600, 600)})},
                 {"a contour without area", make({polygon({{5, 5}, {9, 9}})})}};
    for (const c& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<unsigned char> v(16 * 12, 77);
        ASSERT_EQ(sdf::signed_distance_field(k.o, 0, 12, 16, 12, sdf::field_options(), v.data()),
                  status::ok);
        EXPECT_EQ(std::count(v.begin(), v.end(), 0), (long)v.size());
    }
}

TEST(DistanceField, FieldWhollyInsideIsAllFull)
{
    std::vector<unsigned char> v(16 * 12, 77);
    ASSERT_EQ(sdf::signed_distance_field(make({rectangle(-50, -50, 80, 80)}), 0, 12, 16, 12,
                                         sdf::field_options(), v.data()),
              status::ok);
    EXPECT_EQ(std::count(v.begin(), v.end(), 255), (long)v.size());
}

TEST(DistanceField, RefusesWhatItCannotDo)
{
    sdf::outline open = make({rectangle(2, 2, 8, 8)});
    open.segments[3].p[1].y = 2.5;  // the last end no longer the first start
    sdf::outline huge_curve;
    const segment arc[] = {sdf::quadratic({0, 0}, {4e9, 4e9}, {8e9, 0}),
                           sdf::line({8e9, 0}, {0, 0})};
    EXPECT_EQ(sdf::append_contour(&huge_curve, arc, 2), status::ok);
    unsigned char buffer[64];
    struct c
    {
        const char* name;
        const sdf::outline* o;
        int32_t width, height, spread;
        bool null_pixels;
        status want;
    };
    const sdf::outline square = make({rectangle(2, 2, 8, 8)});
    const c cases[] = {
        {"null pixels", &square, 8, 8, 4, true, status::bad_argument},
        {"no width", &square, 0, 8, 4, false, status::bad_argument},
        {"negative height", &square, 8, -1, 4, false, status::bad_argument},
        {"spread 0", &square, 8, 8, 0, false, status::bad_argument},
        {"negative spread", &square, 8, 8, -3, false, status::bad_argument},
        {"open contour", &open, 8, 8, 4, false, status::bad_argument},
        {"2^32 pixels", &square, 65536, 65536, 4, false, status::too_large},
        {"curve of too many pieces", &huge_curve, 8, 8, 1, false, status::too_large},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.name);
        std::fill(buffer, buffer + 64, 77);
        sdf::field_options opt;
        opt.spread = k.spread;
        EXPECT_EQ(sdf::signed_distance_field(*k.o, 0, 8, k.width, k.height, opt,
                                             k.null_pixels ? nullptr : buffer),
                  k.want);
        EXPECT_EQ(std::count(buffer, buffer + 64, 77), 64);  // untouched
    }
}

}  // namespace
}  // namespace qov
