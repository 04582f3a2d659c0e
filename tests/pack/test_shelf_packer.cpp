// The shelf packer under random placing and giving back: rectangles stay inside the area and
// never overlap, a full area says so without changing, and once everything is given back the
// empty rows join again so that one rectangle as large as the area fits.

#include <gtest/gtest.h>

#include <vector>

#include "font/pack/shelf_packer.hpp"

namespace qov
{
namespace
{

bool overlap(const atlas::shelf_spot& a, const atlas::shelf_spot& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(ShelfPacker, RandomPlaceAndReleaseNeverOverlapAndRowsJoinAgain)
{
    atlas::shelf_packer p;
    ASSERT_EQ(p.reset(256, 128), atlas::status::ok);
    std::vector<atlas::shelf_spot> in;
    unsigned seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (unsigned)n);
    };
    int full = 0, grown = 0;
    for (int step = 0; step < 4000; step++) {
        if (next(3) == 0 && !in.empty()) {
            const size_t k = (size_t)next((int)in.size());
            p.release(in[k]);
            in.erase(in.begin() + (long)k);
            continue;
        }
        atlas::shelf_spot s;
        const int32_t w = 1 + next(40), h = 1 + next(40);
        const atlas::status st = p.place(w, h, &s);
        if (st == atlas::status::texture_full) {
            full++;
            if (grown < 2 && full % 50 == 0) {
                ASSERT_EQ(p.grow(p.height() + 64), atlas::status::ok);
                grown++;
            }
            continue;
        }
        ASSERT_EQ(st, atlas::status::ok);
        ASSERT_EQ(s.w, w);
        ASSERT_EQ(s.h, h);
        ASSERT_TRUE(s.x >= 0 && s.y >= 0 && s.x + w <= p.width() && s.y + h <= p.height());
        for (const atlas::shelf_spot& o : in) ASSERT_FALSE(overlap(s, o)) << "step " << step;
        in.push_back(s);
    }
    EXPECT_GT(full, 0);  // the area filled up on the way
    EXPECT_EQ(grown, 2);
    for (const atlas::shelf_spot& s : in) p.release(s);
    atlas::shelf_spot all;
    ASSERT_EQ(p.place(p.width(), p.height(), &all), atlas::status::ok);
    EXPECT_EQ(all.x, 0);
    EXPECT_EQ(all.y, 0);
}

}  // namespace
}  // namespace qov
