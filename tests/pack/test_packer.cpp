// Packing: rectangles inside the texture, never overlapping, the texture as the rules size it.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "font/pack/packer.hpp"

namespace qov
{
namespace
{

using atlas::packing;
using atlas::rect;

bool overlap(const rect& p, const rect& q)
{
    if (p.w == 0 || p.h == 0 || q.w == 0 || q.h == 0) return false;
    return p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h;
}

std::vector<rect> random_rects(unsigned seed, int n, int most_w, int most_h)
{
    std::mt19937 rng(seed);
    std::vector<rect> rects(n);
    for (rect& r : rects) {
        r.w = (int)(rng() % (most_w + 1));
        r.h = (int)(rng() % (most_h + 1));
        if (rng() % 10 == 0) r.w = r.h = 0;  // blank glyphs without padding
    }
    return rects;
}

// Inside the texture with `margin` free pixels to the right and below, and apart.
void expect_sound(const std::vector<rect>& rects, const packing& p, int max_width, int margin = 0)
{
    EXPECT_GT(p.width, 0);
    EXPECT_EQ(p.width & (p.width - 1), 0) << "width " << p.width << " is no power of two";
    EXPECT_LE(p.width, max_width);
    for (size_t i = 0; i < rects.size(); i++) {
        const rect& r = rects[i];
        if (r.w == 0 || r.h == 0) continue;
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w + margin <= p.width &&
                    r.y + r.h + margin <= p.height)
            << i;
        for (size_t j = i + 1; j < rects.size(); j++)
            ASSERT_FALSE(overlap(r, rects[j])) << i << " and " << j;
    }
}

TEST(Packer, TightRectanglesApartInsideAndDense)
{
    struct c
    {
        unsigned seed;
        int n, most_w, most_h, max_width, margin;
    };
    const c cases[] = {{1, 1, 10, 10, 4096, 0},  {2, 500, 20, 30, 4096, 0},
                       {3, 2000, 40, 12, 256, 0}, {4, 300, 64, 64, 64, 0},
                       {5, 800, 3, 90, 1024, 0},  {6, 50, 200, 5, 4096, 0},
                       {7, 500, 20, 30, 4096, 1}, {8, 300, 60, 60, 64, 4}};
    for (const c& k : cases) {
        SCOPED_TRACE(k.seed);
        std::vector<rect> rects = random_rects(k.seed, k.n, k.most_w, k.most_h);
        packing p;
        ASSERT_EQ(atlas::pack_tight(rects.data(), (long)rects.size(), k.max_width, k.margin, &p),
                  atlas::status::ok);
        expect_sound(rects, p, k.max_width, k.margin);
        int bottom = 0;
        double area = 0;
        for (const rect& r : rects) {
            bottom = std::max(bottom, r.y + r.h);
            if (r.w > 0 && r.h > 0) area += (double)(r.w + k.margin) * (r.h + k.margin);
        }
        EXPECT_EQ(p.height, std::max(bottom > 0 ? bottom + k.margin : 0, 1))
            << "the height is what the packing needs";
        if (k.n >= 300) {
            EXPECT_GT(area / ((double)p.width * p.height), 0.75);
        }
    }
}

TEST(Packer, TightPicksTheSmallestAreaOverWidths)
{
    // 64 squares of 16: 128 x 128 is the one square answer; a 64-wide strip would be 256 tall.
    std::vector<rect> rects(64);
    for (rect& r : rects) r.w = r.h = 16;
    packing p;
    ASSERT_EQ(atlas::pack_tight(rects.data(), 64, 4096, 0, &p), atlas::status::ok);
    EXPECT_EQ((long)p.width * p.height, 128L * 128);
    expect_sound(rects, p, 4096);
}

TEST(Packer, GridCellsInSlotOrder)
{
    std::vector<rect> rects = random_rects(9, 300, 18, 30);
    rects[17] = {0, 0, 20, 30};  // the largest cell
    packing p;
    ASSERT_EQ(atlas::pack_grid(rects.data(), (long)rects.size(), 4096, 0, &p), atlas::status::ok);
    EXPECT_EQ(p.cell_w, 20);
    EXPECT_EQ(p.cell_h, 30);
    // 256 wide: 12 columns, 25 rows, 750 tall; 512: 25 columns, 12 rows, 360 tall.
    EXPECT_EQ(p.width, 512);
    EXPECT_EQ(p.columns, 25);
    EXPECT_EQ(p.height, 12 * 30);
    for (size_t s = 0; s < rects.size(); s++) {
        EXPECT_EQ(rects[s].x, (int)(s % 25) * 20);
        EXPECT_EQ(rects[s].y, (int)(s / 25) * 30);
    }
    expect_sound(rects, p, 4096);

    // Capped: a 256-wide grid may grow taller than wide.
    ASSERT_EQ(atlas::pack_grid(rects.data(), (long)rects.size(), 256, 0, &p), atlas::status::ok);
    EXPECT_EQ(p.width, 256);
    EXPECT_EQ(p.height, 25 * 30);
}

TEST(Packer, TooWideOrTooLarge)
{
    std::vector<rect> rects = {{0, 0, 65, 10}, {0, 0, 3, 3}};
    packing p;
    EXPECT_EQ(atlas::pack_tight(rects.data(), 2, 64, 0, &p), atlas::status::too_large);
    EXPECT_EQ(atlas::pack_grid(rects.data(), 2, 64, 0, &p), atlas::status::too_large);
    // 64 wide fits only without a margin.
    rects[0].w = 64;
    EXPECT_EQ(atlas::pack_tight(rects.data(), 2, 64, 0, &p), atlas::status::ok);
    EXPECT_EQ(atlas::pack_tight(rects.data(), 2, 64, 1, &p), atlas::status::too_large);
    // 65536 x 8192 x 4 bytes reaches 2^31.
    std::vector<rect> huge(2, rect{0, 0, 65536, 8192});
    EXPECT_EQ(atlas::pack_tight(huge.data(), 2, 65536, 0, &p), atlas::status::too_large);
}

TEST(Packer, NoSideLongerThanAPngHolds)
{
    // 1001 rectangles 64 x 1000: one column is 1,001,000 rows, past libpng's 1,000,000 (yet
    // 64 x 1001000 x 4 bytes stay below 2^31); two columns fit.
    const std::vector<rect> column(1001, rect{0, 0, 64, 1000});
    const struct
    {
        bool tight;
        int32_t max_width;
        atlas::status expected;
        int32_t width, height;  // png_too_large: the least tall texture tried
    } cases[] = {
        {true, 64, atlas::status::png_too_large, 64, 1001000},
        {false, 64, atlas::status::png_too_large, 64, 1001000},
        {true, 128, atlas::status::ok, 128, 501000},
        {false, 128, atlas::status::ok, 128, 501000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max_width);
        std::vector<rect> rects = column;
        packing p;
        const atlas::status s = c.tight
                                    ? atlas::pack_tight(rects.data(), 1001, c.max_width, 0, &p)
                                    : atlas::pack_grid(rects.data(), 1001, c.max_width, 0, &p);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
}

}  // namespace
}  // namespace qov
