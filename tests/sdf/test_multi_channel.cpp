// Multi-channel fields judged by what a renderer draws from them: each channel interpolated
// between texels, then the median, compared with where the outline really is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "font/sdf/distance_field.hpp"
#include "font/sdf/multi_channel.hpp"
#include "outline_truth.hpp"

namespace qov
{
namespace
{

using namespace sdftest;
using sdf::status;

double median(double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Texels of `channels` bytes each; the drawn value at outline point (x, y): every channel
// interpolated bilinearly between texel centres, then the median of the first three (or the
// one channel). False where (x, y) is not between four texel centres.
bool drawn(const std::vector<unsigned char>& px, int channels, const shape_case& k, double x,
           double y, double* v)
{
    const double u = x - k.left - 0.5, w = k.top - y - 0.5;
    const int i = (int)std::floor(u), j = (int)std::floor(w);
    if (i < 0 || j < 0 || i + 1 >= k.width || j + 1 >= k.height) return false;
    const double fu = u - i, fw = w - j;
    double c[3];
    for (int q = 0; q < std::min(channels, 3); q++) {
        auto t = [&](int a, int b) { return (double)px[((size_t)b * k.width + a) * channels + q]; };
        c[q] = (t(i, j) * (1 - fu) + t(i + 1, j) * fu) * (1 - fw) +
               (t(i, j + 1) * (1 - fu) + t(i + 1, j + 1) * fu) * fw;
    }
    *v = channels == 1 ? c[0] : median(c[0], c[1], c[2]);
    return true;
}

// How far from the outline the drawn shape strays: of every point 8 x 8 to a texel where the
// drawn side (above or below 128) differs from the truth, the greatest distance to the
// outline, in pixels.
double worst_stray(const std::vector<unsigned char>& px, int channels, const shape_case& k,
                   const std::vector<fine_piece>& fine, const std::vector<point>& edge)
{
    double worst = 0;
    for (int j = 0; j < k.height * 8; j++) {
        for (int i = 0; i < k.width * 8; i++) {
            const point p{k.left + (i + 0.5) / 8, k.top - (j + 0.5) / 8};
            double v;
            if (!drawn(px, channels, k, p.x, p.y, &v) || v == 128) continue;
            if ((v > 128) == filled(fine, p)) continue;
            double d2 = 1e300;
            for (const point& e : edge)
                d2 = std::min(d2, (e.x - p.x) * (e.x - p.x) + (e.y - p.y) * (e.y - p.y));
            worst = std::max(worst, std::sqrt(d2));
        }
    }
    return worst;
}

// The field of o over k's frame: 1 channel, 3 or 4.
std::vector<unsigned char> field(const sdf::outline& o, const shape_case& k, int channels)
{
    std::vector<unsigned char> px((size_t)k.width * k.height * channels, 77);
    status s;
    if (channels == 1) {
        sdf::field_options opt;
        opt.spread = k.spread;
        s = sdf::signed_distance_field(o, k.left, k.top, k.width, k.height, opt, px.data());
    } else {
        sdf::multi_channel_options opt;
        opt.spread = k.spread;
        opt.true_distance = channels == 4;
        s = sdf::multi_channel_field(o, k.left, k.top, k.width, k.height, opt, px.data());
    }
    EXPECT_EQ(s, status::ok);
    return px;
}

// A renderer's view of the outline is only as sharp as the field: corners drawn from one
// channel come out rounded, from three they stay where they are.
TEST(MultiChannel, CornersStaySharpWhereOneChannelRoundsThem)
{
    struct c
    {
        const char* name;
        std::vector<std::vector<segment>> contours;
    };
    const c cases[] = {
        {"square", {rectangle(10, 10, 38, 38)}},
        {"thin bar", {rectangle(8.3, 20.1, 39.7, 22.6)}},
        {"star", {polygon([] {
             std::vector<point> p;
             for (int k = 0; k < 5; k++)
                 p.push_back({24 + 21 * std::cos(pi / 2 + k * 4 * pi / 5),
                              24 + 21 * std::sin(pi / 2 + k * 4 * pi / 5)});
             return p;
         }())}},
        {"L with a notch", {polygon({{8, 8}, {40, 8}, {40, 18}, {30, 18}, {30, 15}, {18, 15},
                                     {18, 40}, {8, 40}})}},
        {"D of a line and a cubic",
         {{sdf::line({10, 8}, {10, 40}), sdf::cubic({10, 40}, {44, 40}, {44, 8}, {10, 8})}}},
        {"leaf of two quadratics",
         {{sdf::quadratic({8, 10}, {8, 40}, {40, 38}), sdf::quadratic({40, 38}, {40, 8}, {8, 10})}}},
        {"two overlapping squares", {rectangle(6, 6, 30, 30), rectangle(18, 18, 42, 42)}},
        {"square with a square hole", {rectangle(6, 6, 42, 42), reversed(rectangle(16, 18, 30, 34))}},
        {"plus of two bars, one clockwise",
         {rectangle(8, 20, 40, 28), reversed(rectangle(20, 8, 28, 40))}},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.name);
        const sdf::outline o = make(k.contours);
        const shape_case field_at{k.name, nullptr, 0, 48, 48, 48, 4};
        const std::vector<fine_piece> fine = cut_finely(o);
        const std::vector<point> edge = boundary_samples(fine, 1.0 / 64);
        const double single = worst_stray(field(o, field_at, 1), 1, field_at, fine, edge);
        const double multi = worst_stray(field(o, field_at, 3), 3, field_at, fine, edge);
        EXPECT_GT(single, 0.125);  // the corners round
        EXPECT_LT(multi, 1.0 / 16) << "one channel strays " << single;
    }
}

// Curves, holes and overlaps of every kind, corners or not: three channels never draw the
// outline worse than one.
TEST(MultiChannel, NeverStraysFurtherThanOneChannel)
{
    for (const shape_case& k : shape_cases()) {
        SCOPED_TRACE(k.name);
        const sdf::outline o = k.build();
        const std::vector<fine_piece> fine = cut_finely(o);
        const std::vector<point> edge = boundary_samples(fine, 1.0 / 64);
        const double single = worst_stray(field(o, k, 1), 1, k, fine, edge);
        const double multi = worst_stray(field(o, k, 3), 3, k, fine, edge);
        EXPECT_LE(multi, single + 1.0 / 64);
        // However it draws corners, every texel must still say which side it is on.
        EXPECT_LT(multi, 0.5);
    }
}

// The fourth channel is the single-channel field to the byte, and adding it changes nothing
// in the other three.
TEST(MultiChannel, TrueDistanceIsTheSingleChannelField)
{
    for (const shape_case& k : shape_cases()) {
        SCOPED_TRACE(k.name);
        const sdf::outline o = k.build();
        const std::vector<unsigned char> one = field(o, k, 1), three = field(o, k, 3),
                                         four = field(o, k, 4);
        long alpha_off = 0, rgb_off = 0;
        for (size_t p = 0; p < one.size(); p++) {
            alpha_off += four[4 * p + 3] != one[p];
            for (int c = 0; c < 3; c++) rgb_off += four[4 * p + c] != three[3 * p + c];
        }
        EXPECT_EQ(alpha_off, 0);
        EXPECT_EQ(rgb_off, 0);
    }
}

TEST(MultiChannel, RefusesWhatItCannotDo)
{
    const sdf::outline square = make({rectangle(2, 2, 8, 8)});
    sdf::outline open = square;
    open.segments[3].p[1].y = 2.5;
    std::vector<unsigned char> v(10 * 10 * 4, 77);
    struct c
    {
        const char* name;
        const sdf::outline* o;
        int w, h, spread;
        double corner;
        unsigned char* px;
        status want;
    };
    const c cases[] = {
        {"no pixels", &square, 10, 10, 4, 8, nullptr, status::bad_argument},
        {"no width", &square, 0, 10, 4, 8, v.data(), status::bad_argument},
        {"no spread", &square, 10, 10, 0, 8, v.data(), status::bad_argument},
        {"corner angle of 180", &square, 10, 10, 4, 180, v.data(), status::bad_argument},
        {"negative corner angle", &square, 10, 10, 4, -1, v.data(), status::bad_argument},
        {"open outline", &open, 10, 10, 4, 8, v.data(), status::bad_argument},
        {"2^31 texels", &square, 65536, 32768, 4, 8, v.data(), status::too_large},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.name);
        sdf::multi_channel_options opt;
        opt.spread = k.spread;
        opt.corner_degrees = k.corner;
        EXPECT_EQ(sdf::multi_channel_field(*k.o, 0, 10, k.w, k.h, opt, k.px), k.want);
        EXPECT_EQ(std::count(v.begin(), v.end(), 77), (long)v.size());
    }
}

TEST(MultiChannel, NothingToFillIsAllOutside)
{
    for (bool four : {false, true}) {
        std::vector<unsigned char> v(16 * 12 * 4, 77);
        sdf::multi_channel_options opt;
        opt.true_distance = four;
        ASSERT_EQ(sdf::multi_channel_field(sdf::outline(), 0, 12, 16, 12, opt, v.data()),
                  status::ok);
        EXPECT_EQ(std::count(v.begin(), v.begin() + 16 * 12 * (four ? 4 : 3), 0),
                  16 * 12 * (four ? 4 : 3));
    }
}

}  // namespace
}  // namespace qov
