// Rasters large enough (8 MiB and more) for the huge-page storage: resizing across the
// threshold in both directions, copies, moves and transforms must behave exactly as for small
// rasters, and the storage must carry the huge-page advice. Under the sanitizer a release that
// does not match the allocation, or storage smaller than the raster, is reported.

#include <algorithm>

#include "tests/foundation/hugepage_probe.hpp"
#include "tests/imglib/imglib_testutil.hpp"

using namespace qov;
using namespace imglibtest;
using namespace hugepagetest;

namespace
{

// 1600 x 1400 RGBA is 8.96 MB, above the huge-page threshold; 100 x 50 is far below it.
const int BW = 1600, BH = 1400;

unsigned char pattern(int c, int x, int y)
{
    return (unsigned char)(x * 7 + y * 13 + c * 61 + (x >> 8) * 3 + (y >> 8) * 5);
}

void paint(qovimage* img)
{
    for (int y = 0; y < img->Ny; y++)
        for (int x = 0; x < img->Nx; x++)
            for (int c = 0; c < 4; c++) (*img)(c, x, y) = pattern(c, x, y);
}

// The pattern inside w x h, zero beyond it: what resizing a painted w x h image must give.
::testing::AssertionResult painted_within(const qovimage& img, int w, int h)
{
    for (int y = 0; y < img.Ny; y++)
        for (int x = 0; x < img.Nx; x++)
            for (int c = 0; c < 4; c++) {
                const unsigned char want = (x < w && y < h) ? pattern(c, x, y) : 0;
                if (img(c, x, y) != want)
                    return ::testing::AssertionFailure()
                           << "channel " << c << " of (" << x << ", " << y << ") is "
                           << (int)img(c, x, y) << ", not " << (int)want;
            }
    return ::testing::AssertionSuccess();
}

void expect_advised(const unsigned char* data, long bytes)
{
    if (!hugepages_supported()) return;
    EXPECT_EQ(hugepage_advice(first_whole_hugepage(data)), advice_present);
    EXPECT_EQ(hugepage_advice(last_whole_hugepage(data, (size_t)bytes)), advice_present);
}

}  // namespace

TEST(imglib_bigraster, image_resizes_across_the_threshold_keeping_the_overlap)
{
    qovimage img;
    ASSERT_EQ(img.resize(BW, BH), qovimage_success);
    const std::vector<unsigned char> fresh = bytes_of(img);
    EXPECT_TRUE(std::all_of(fresh.begin(), fresh.end(), [](unsigned char b) { return b == 0; }));
    expect_advised(img.data, 4L * BW * BH);
    paint(&img);

    struct
    {
        int w, h;
    } steps[] = {{BW + 37, BH + 11}, {BW - 100, BH}, {100, 50}, {BW, BH + 3}};
    int kw = BW, kh = BH;  // the part that still holds the pattern
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        ASSERT_EQ(img.resize(s.w, s.h), qovimage_success);
        kw = std::min(kw, s.w);
        kh = std::min(kh, s.h);
        EXPECT_EQ(img.Nx, s.w);
        EXPECT_EQ(img.Ny, s.h);
        EXPECT_TRUE(painted_within(img, kw, kh));
    }
    EXPECT_EQ(img.resize(0, BH), qovimage_success);
    EXPECT_EQ(img.data, nullptr);
}

TEST(imglib_bigraster, image_copies_moves_and_transforms)
{
    qovimage big;
    ASSERT_EQ(big.resize(BW, BH), qovimage_success);
    paint(&big);

    qovimage copy(big);
    EXPECT_NE(copy.data, big.data);
    EXPECT_TRUE(painted_within(copy, BW, BH));
    expect_advised(copy.data, 4L * BW * BH);

    qovimage small = random_image(3, 2, 9);
    small = big;  // small storage replaced by large
    EXPECT_TRUE(painted_within(small, BW, BH));
    small = random_image(3, 2, 9);  // and back
    EXPECT_EQ(small.Nx, 3);

    unsigned char* storage = copy.data;
    qovimage moved(std::move(copy));
    EXPECT_EQ(moved.data, storage);
    small = std::move(moved);
    EXPECT_EQ(small.data, storage);
    EXPECT_TRUE(painted_within(small, BW, BH));

    const qovimage turned = big.transpose();
    ASSERT_EQ(turned.Nx, BH);
    ASSERT_EQ(turned.Ny, BW);
    bool same = true;
    for (int y = 0; y < BH && same; y++)
        for (int x = 0; x < BW && same; x++)
            same = turned.get_pixel(y, x) == big.get_pixel(x, y);
    EXPECT_TRUE(same);
}

TEST(imglib_bigraster, plane_resizes_and_copies)
{
    const int w = 3000, h = 3000;  // 9 MB of bytes
    qovbitplane plane;
    ASSERT_EQ(plane.resize(w, h), qovimage_success);
    if (hugepages_supported()) {
        EXPECT_EQ(hugepage_advice(first_whole_hugepage(plane.data)), advice_present);
    }
    for (long i = 0; i < (long)w * h; i++) plane.data[i] = (unsigned char)(i % 251);

    ASSERT_EQ(plane.resize(w + 5, h - 1), qovimage_success);
    bool kept = true;
    for (int y = 0; y < h - 1 && kept; y++)
        for (int x = 0; x < w + 5 && kept; x++) {
            const unsigned char want = x < w ? (unsigned char)(((long)y * w + x) % 251) : 0;
            kept = plane.get(x, y) == want;
        }
    EXPECT_TRUE(kept);

    const qovbitplane copy = plane;
    EXPECT_NE(copy.data, plane.data);
    EXPECT_EQ(bytes_of(copy), bytes_of(plane));
    ASSERT_EQ(plane.resize(10, 10), qovimage_success);
    EXPECT_EQ(plane.get(9, 9), (unsigned char)((9L * w + 9) % 251));
}
