// Packing: rectangles inside the texture, never overlapping, the texture as the rules size it.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "font/atlas/png_write.hpp"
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

// n rectangles: random ones as random_rects makes them, or all most_w x most_h, whose
// packings tie in area over widths and fill pages to the last row.
std::vector<rect> some_rects(bool same, unsigned seed, int n, int most_w, int most_h)
{
    if (same) return std::vector<rect>(n, rect{0, 0, most_w, most_h});
    return random_rects(seed, n, most_w, most_h);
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

// Pages: every rectangle on one page, inside it with its margin, apart from the others there;
// pages within the limits, none empty, the last no larger than any other.
void expect_pages_sound(const std::vector<rect>& rects, const qovarray<packing>& pages,
                        const atlas::page_limits& limits)
{
    ASSERT_GT(pages.size(), 0);
    std::vector<int> held(pages.size(), 0);
    for (size_t i = 0; i < rects.size(); i++) {
        const rect& r = rects[i];
        ASSERT_TRUE(r.page >= 0 && r.page < pages.size()) << i << " on page " << r.page;
        if (r.w == 0 || r.h == 0) continue;
        held[r.page]++;
        const packing& p = pages[r.page];
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w + limits.margin <= p.width &&
                    r.y + r.h + limits.margin <= p.height)
            << i << " outside page " << r.page;
        for (size_t j = i + 1; j < rects.size(); j++) {
            if (rects[j].page == r.page) {
                ASSERT_FALSE(overlap(r, rects[j])) << i << " and " << j;
            }
        }
    }
    const packing& last = pages[pages.size() - 1];
    for (long p = 0; p < pages.size(); p++) {
        SCOPED_TRACE(p);
        EXPECT_GT(held[p], 0) << "an empty page";
        EXPECT_LE(pages[p].width, limits.max_width);
        EXPECT_LE(pages[p].height, std::min(limits.max_height, atlas::most_png_side));
        EXPECT_LE((long)last.width * last.height, (long)pages[p].width * pages[p].height);
    }
}

// What pack_pages gives when the limits let the one-texture packers fit everything: theirs.
TEST(PackPages, OnePageIsWhatThePackerGives)
{
    struct c
    {
        bool grid, same;
        unsigned seed;
        int n, most_w, most_h, max_width, margin;
    };
    const c cases[] = {
        {false, false, 11, 400, 24, 32, 4096, 0}, {false, false, 12, 300, 40, 48, 1024, 2},
        {false, false, 13, 250, 16, 20, 256, 1},  {false, false, 14, 0, 1, 1, 4096, 0},
        // Every power-of-two width from 16 to 1024 gives the same area; pack_tight keeps 16.
        {false, true, 15, 64, 16, 16, 4096, 0},
        {true, false, 16, 400, 24, 32, 4096, 0},  {true, false, 17, 300, 40, 48, 1024, 2},
        {true, false, 18, 250, 16, 20, 256, 1},   {true, false, 19, 0, 1, 1, 4096, 0},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.seed);
        std::vector<rect> classic = some_rects(k.same, k.seed, k.n, k.most_w, k.most_h);
        std::vector<rect> paged = classic;
        for (rect& r : paged) r.page = 7;  // whatever was there before
        packing one;
        ASSERT_EQ(k.grid ? atlas::pack_grid(classic.data(), k.n, k.max_width, k.margin, &one)
                         : atlas::pack_tight(classic.data(), k.n, k.max_width, k.margin, &one),
                  atlas::status::ok);
        // Exactly as tall as the page may be, and far below that.
        for (int32_t max_height : {one.height, 1000000}) {
            SCOPED_TRACE(max_height);
            qovarray<packing> pages;
            const atlas::page_limits limits{k.max_width, max_height, k.margin, k.grid};
            ASSERT_EQ(atlas::pack_pages(paged.data(), k.n, limits, &pages), atlas::status::ok);
            ASSERT_EQ(pages.size(), 1);
            EXPECT_EQ(pages[0].width, one.width);
            EXPECT_EQ(pages[0].height, one.height);
            EXPECT_EQ(pages[0].columns, one.columns);
            EXPECT_EQ(pages[0].cell_w, one.cell_w);
            EXPECT_EQ(pages[0].cell_h, one.cell_h);
            for (int i = 0; i < k.n; i++) ASSERT_EQ(paged[i], classic[i]) << i;
        }
    }
}

TEST(PackPages, ManyRectanglesOverSeveralPages)
{
    struct c
    {
        bool same;
        unsigned seed;
        int n, most_w, most_h, max_width, max_height, margin;
    };
    const c cases[] = {
        {false, 21, 2000, 24, 32, 256, 256, 0}, {false, 22, 1500, 40, 48, 512, 256, 2},
        {false, 23, 600, 60, 60, 300, 200, 1},  {false, 24, 3000, 12, 16, 128, 512, 0},
        {false, 25, 400, 120, 30, 1024, 64, 3},
        // Two rows a page: a third would end on the last row, its margin below the page.
        {true, 26, 50, 10, 10, 32, 30, 1},
        // 256 x 32 and 128 x 64 hold as many: only the height limit keeps the flat one.
        {true, 27, 100, 16, 16, 256, 32, 0},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.seed);
        std::vector<rect> rects = some_rects(k.same, k.seed, k.n, k.most_w, k.most_h);
        const atlas::page_limits limits{k.max_width, k.max_height, k.margin, false};
        qovarray<packing> pages;
        ASSERT_EQ(atlas::pack_pages(rects.data(), k.n, limits, &pages), atlas::status::ok);
        ASSERT_GE(pages.size(), 2);
        expect_pages_sound(rects, pages, limits);
        // Every page as tall as its rectangles need; those before the last full, since a new
        // page is opened only when the others are.
        std::vector<int> bottom(pages.size(), 0);
        double ink = 0, full = 0;
        for (const rect& r : rects) {
            bottom[r.page] = std::max(bottom[r.page], r.y + r.h + k.margin);
            if (r.page < pages.size() - 1) ink += (double)r.w * r.h;
        }
        for (long p = 0; p < pages.size(); p++) {
            EXPECT_EQ(pages[p].width & (pages[p].width - 1), 0) << p;
            EXPECT_EQ(pages[p].height, bottom[p]) << p;
            if (p + 1 < pages.size()) full += (double)pages[p].width * pages[p].height;
        }
        EXPECT_GT(ink / full, 0.85);
    }
}

TEST(PackPages, PagesNoTallerThanAPngHolds)
{
    // One column of 1001 rectangles 1000 tall would pass the 1,000,000 rows a PNG may have:
    // 1000 of them fill one page, the last gets one of its own.
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid);
        std::vector<rect> rects(1001, rect{0, 0, 64, 1000});
        qovarray<packing> pages;
        const atlas::page_limits limits{64, INT32_MAX, 0, grid};
        ASSERT_EQ(atlas::pack_pages(rects.data(), 1001, limits, &pages), atlas::status::ok);
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[0].height, 1000000);
        EXPECT_EQ(pages[1].height, 1000);
        expect_pages_sound(rects, pages, limits);
    }
}

TEST(PackPages, GridPagesKeepSlotOrder)
{
    std::vector<rect> rects = random_rects(31, 300, 18, 30);
    rects[17] = {0, 0, 20, 30};  // the largest cell
    const struct
    {
        int32_t max_width, max_height, margin;
        int32_t width, columns, rows;  // a full page
        long pages;
        int32_t last_height;
    } cases[] = {
        // 360 tall in one grid 512 wide: 10 rows of 25 a page, the last 50 slots in 2 rows.
        {4096, 300, 0, 512, 25, 10, 2, 60},
        // 256 wide: 12 columns; 4 rows of 30 and a margin of 2 in 128, the last 12 slots in 1.
        {256, 128, 2, 256, 12, 4, 7, 30 + 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.max_height);
        qovarray<packing> pages;
        const atlas::page_limits limits{k.max_width, k.max_height, k.margin, true};
        ASSERT_EQ(atlas::pack_pages(rects.data(), 300, limits, &pages), atlas::status::ok);
        ASSERT_EQ(pages.size(), k.pages);
        for (long p = 0; p < pages.size(); p++) {
            EXPECT_EQ(pages[p].width, k.width);
            EXPECT_EQ(pages[p].columns, k.columns);
            EXPECT_EQ(pages[p].cell_w, 20);
            EXPECT_EQ(pages[p].cell_h, 30);
            EXPECT_EQ(pages[p].height,
                      p + 1 < k.pages ? k.rows * 30 + k.margin : k.last_height);
        }
        const int per_page = k.columns * k.rows;
        for (int s = 0; s < 300; s++) {
            ASSERT_EQ(rects[s].page, s / per_page) << s;
            EXPECT_EQ(rects[s].x, s % per_page % k.columns * 20) << s;
            EXPECT_EQ(rects[s].y, s % per_page / k.columns * 30) << s;
        }
        expect_pages_sound(rects, pages, limits);
    }
}

TEST(PackPages, EmptyRectanglesOnTheFirstPage)
{
    std::vector<rect> rects = random_rects(41, 1200, 30, 30);
    for (size_t i = 0; i < rects.size(); i += 97) rects[i] = {5, 9, 0, 12, 3};
    qovarray<packing> pages;
    const atlas::page_limits limits{128, 128, 1, false};
    ASSERT_EQ(atlas::pack_pages(rects.data(), (long)rects.size(), limits, &pages),
              atlas::status::ok);
    ASSERT_GT(pages.size(), 1);
    for (const rect& r : rects) {
        if (r.w == 0 || r.h == 0) {
            EXPECT_EQ(r, (rect{0, 0, r.w, r.h, 0}));
        }
    }
    expect_pages_sound(rects, pages, limits);
}

TEST(PackPages, RefusedLimitsAndRectangles)
{
    const struct
    {
        const char* what;
        std::vector<rect> rects;
        atlas::page_limits limits;
        atlas::status expected;
    } cases[] = {
        // Tight pages are powers of two wide: 100 allows 64.
        {"too wide", {{0, 0, 65, 10}, {0, 0, 3, 3}}, {100, 100, 0, false},
         atlas::status::too_large},
        {"too tall", {{0, 0, 10, 101}, {0, 0, 3, 3}}, {256, 100, 0, false},
         atlas::status::too_large},
        {"too tall with its margin", {{0, 0, 10, 100}}, {256, 100, 1, false},
         atlas::status::too_large},
        {"grid too wide", {{0, 0, 3, 3}, {0, 0, 101, 3}}, {100, 100, 0, true},
         atlas::status::too_large},
        {"grid too tall", {{0, 0, 3, 3}, {0, 0, 3, 100}}, {100, 100, 1, true},
         atlas::status::too_large},
        // Two 65536 x 8192 fit one page 16384 tall: 4 GiB of RGBA.
        {"page of 2^31 bytes", {{0, 0, 65536, 8192}, {0, 0, 65536, 8192}},
         {65536, 65536, 0, false}, atlas::status::too_large},
        {"taller than a png", {{0, 0, 1, 1000001}}, {64, INT32_MAX, 0, false},
         atlas::status::png_too_large},
        {"grid taller than a png", {{0, 0, 1, 1000001}}, {64, INT32_MAX, 0, true},
         atlas::status::png_too_large},
        {"no width", {{0, 0, 1, 1}}, {0, 100, 0, false}, atlas::status::bad_argument},
        {"no height", {{0, 0, 1, 1}}, {100, 0, 0, true}, atlas::status::bad_argument},
        {"negative margin", {{0, 0, 1, 1}}, {100, 100, -1, false}, atlas::status::bad_argument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<rect> rects = c.rects;
        qovarray<packing> pages;
        ASSERT_EQ(pages.append(packing{9, 9, 9, 9, 9}), qovarray_success);
        EXPECT_EQ(atlas::pack_pages(rects.data(), (long)rects.size(), c.limits, &pages),
                  c.expected);
        ASSERT_EQ(pages.size(), 1) << "pages changed on failure";
        EXPECT_EQ(pages[0].width, 9);
    }
    rect r{0, 0, 1, 1};
    EXPECT_EQ(atlas::pack_pages(&r, 1, {100, 100, 0, false}, nullptr),
              atlas::status::bad_argument);
}

}  // namespace
}  // namespace qov
