// The image record: creation and release, resizing, copies, transposes, mirrors, pixel access.
#include "tests/cimglib/cimglib_testutil.hpp"
#include "tests/foundation/hugepage_probe.hpp"

#include <array>
#include <climits>

using cimglibtest::Image;

namespace
{

// Goes through the library accessor, so it tests the packing the API returns.
std::array<unsigned char, 4> px(const qovcimglib4_image *img, int32_t x, int32_t y)
{
    std::array<unsigned char, 4> p{};
    qovcimglib4_get_pixel(img, x, y, p.data());
    return p;
}

// Reads the buffer directly, row-major with 4 bytes per pixel. For example, (2,1) in a 3-wide
// image starts at byte (1*3+2)*4 = 20.
std::array<unsigned char, 4> raw(const qovcimglib4_image *img, int32_t x, int32_t y)
{
    const unsigned char *d = img->data + ((size_t)y * img->width + x) * 4;
    return {d[0], d[1], d[2], d[3]};
}

} // namespace

TEST(cimglib_image, NewWithNonPositiveSizeGivesEmptyRecord)
{
    // Any non-positive side, INT_MIN included, must give success and a 0x0 record with null data,
    // not failure.
    const int32_t sizes[][2] = {{0, 5}, {5, 0}, {3, -1}, {-4, -4}, {INT_MIN, 7}};
    for (const auto &s : sizes)
    {
        qovcimglib4_image *h = nullptr;
        EXPECT_EQ(qovcimglib4_image_new(&h, s[0], s[1]), qovcimglib4_success);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->width, 0);
        EXPECT_EQ(h->height, 0);
        EXPECT_EQ(h->data, nullptr);
        // Deleting also sets the caller's handle to null, which the next line checks.
        qovcimglib4_image_delete(&h);
        EXPECT_EQ(h, nullptr);
    }
}

TEST(cimglib_image, NewAllocatesZeroedPixelsAndReplacesALiveRecord)
{
    qovcimglib4_image *h = nullptr;
    ASSERT_EQ(qovcimglib4_image_new(&h, 3, 2), qovcimglib4_success);
    ASSERT_NE(h->data, nullptr);
    for (int i = 0; i < 3 * 2 * 4; i++)
        EXPECT_EQ(h->data[i], 0) << i;
    // A pixel is set before re-creating the record, so the zero check below shows the new record
    // carries none of the old pixels.
    qovcimglib4_set_pixel(h, 1, 1, 0xFFFFFFFFu);
    // The old record is released (the sanitizer build sees a leak otherwise).
    ASSERT_EQ(qovcimglib4_image_new(&h, 2, 5), qovcimglib4_success);
    EXPECT_EQ(h->width, 2);
    EXPECT_EQ(h->height, 5);
    for (int i = 0; i < 2 * 5 * 4; i++)
        EXPECT_EQ(h->data[i], 0) << i;
    qovcimglib4_image_delete(&h);
}

TEST(cimglib_image, NullHandlesAreRefusedOrIgnored)
{
    // Creation needs a place to store the handle, so a null out-pointer fails. Deleting a null or
    // empty handle succeeds, and the void calls only must not crash.
    EXPECT_EQ(qovcimglib4_image_new(nullptr, 1, 1), qovcimglib4_failure);
    EXPECT_EQ(qovcimglib4_image_delete(nullptr), qovcimglib4_success);
    qovcimglib4_image *h = nullptr;
    EXPECT_EQ(qovcimglib4_image_delete(&h), qovcimglib4_success);
    EXPECT_EQ(qovcimglib4_image_resize(nullptr, 2, 2), qovcimglib4_failure);
    EXPECT_EQ(qovcimglib4_transpose_image(nullptr), qovcimglib4_failure);
    Image src(2, 2);
    EXPECT_EQ(qovcimglib4_image_copy(nullptr, src.get()), qovcimglib4_failure);
    qovcimglib4_image_clear(nullptr);
    qovcimglib4_image_flipx(nullptr);
    qovcimglib4_image_flipy(nullptr);
}

// Sizes whose byte count reaches 2^31 cannot be held; nothing may change.
TEST(cimglib_image, SizesAtTheByteLimitAreRefused)
{
    struct Case
    {
        int32_t w, h;
    } cases[] = {{16384, 32768}, {1, 536870912}, {536870912, 1}, {65536, 65536},
                 {INT_MAX, INT_MAX}, {INT_MAX, 1}, {46341, 46341}};
    // Every case reaches at least 2^31 bytes. For example, 16384*32768*4 is exactly 2^31.
    // 46341*46341 = 2147488281 pixels, which is already past INT32_MAX before the factor of 4.
    for (const Case &c : cases)
    {
        qovcimglib4_image *h = nullptr;
        ASSERT_EQ(qovcimglib4_image_new(&h, 2, 2), qovcimglib4_success);
        qovcimglib4_set_pixel(h, 1, 1, 0x01020304u);
        qovcimglib4_image *before = h;
        EXPECT_EQ(qovcimglib4_image_new(&h, c.w, c.h), qovcimglib4_failure) << c.w << "x" << c.h;
        // A refused creation must leave the handle pointing at the same live record.
        EXPECT_EQ(h, before);
        EXPECT_EQ(qovcimglib4_image_resize(h, c.w, c.h), qovcimglib4_failure) << c.w << "x" << c.h;
        EXPECT_EQ(h->width, 2);
        EXPECT_EQ(h->height, 2);
        // The packed 0x01020304 reads back as 4,3,2,1, so the low byte of the packed value is the
        // first channel.
        EXPECT_EQ(px(h, 1, 1), (std::array<unsigned char, 4>{4, 3, 2, 1}));
        qovcimglib4_image_delete(&h);
    }
    // One pixel less fits: 2^31 - 4 bytes (calloc leaves the pages untouched).
    Image big(1, 536870911);
    // 536870911 pixels * 4 = 2147483644 bytes, just under 2^31.
    EXPECT_TRUE(big.ok());
    EXPECT_EQ(big.h(), 536870911);
}

TEST(cimglib_image, ResizeKeepsTheTopLeftOverlap)
{
    struct Case
    {
        int32_t w0, h0, w1, h1;
    } cases[] = {{2, 2, 3, 1},       {2, 2, 1, 3},          {4, 3, 2, 2},
                 {1, 1, 5, 4},       {3, 3, 3, 3},
                 // across the size from which pixels go on huge pages (8 MiB), both ways
                 {90, 50, 1600, 1400}, {1600, 1400, 1700, 1300}, {1600, 1400, 30, 20}};
    // 90x50 is 18000 bytes, while 1600x1400 is 8,960,000 and 1700x1300 is 8,840,000 bytes. Both
    // large sizes are above 8 MiB, which is 8,388,608 bytes.
    for (const Case &c : cases)
    {
        Image img(c.w0, c.h0);
        img.fill_pattern();
        // A second record of the same size and pattern is the reference, because the resized one
        // loses its original buffer.
        Image orig(c.w0, c.h0);
        orig.fill_pattern();
        ASSERT_EQ(qovcimglib4_image_resize(img.get(), c.w1, c.h1), qovcimglib4_success);
        ASSERT_EQ(img.w(), c.w1);
        ASSERT_EQ(img.h(), c.h1);
        for (int32_t y = 0; y < c.h1; y++)
            for (int32_t x = 0; x < c.w1; x++)
            {
                std::array<unsigned char, 4> want{};
                // Pixels outside the old area must be zero. For example, a 2x2 image resized to
                // 3x1 keeps (0,0) and (1,0), and (2,0) is zero.
                if (x < c.w0 && y < c.h0)
                    want = raw(orig.get(), x, y);
                EXPECT_EQ(raw(img.get(), x, y), want)
                    << c.w0 << "x" << c.h0 << "->" << c.w1 << "x" << c.h1 << " at " << x << ","
                    << y;
            }
    }
}

TEST(cimglib_image, LargePixelBuffersAreZeroedAdvisedAndCopied)
{
    // 1600 x 1400 pixels are 8.96 MB: these records take their pixels from the huge-page path.
    Image img(1600, 1400);
    ASSERT_TRUE(img.ok());
    // This all-zero snapshot is also what the clear further down must restore.
    const cimglibtest::Bytes fresh = img.bytes();
    EXPECT_TRUE(fresh == cimglibtest::Bytes(fresh.size(), 0));
    // The advice check runs only where the host has huge pages, so the test also passes without
    // them.
    if (hugepagetest::hugepages_supported())
    {
        EXPECT_EQ(hugepagetest::hugepage_advice(hugepagetest::first_whole_hugepage(img->data)), hugepagetest::advice_present);
    }

    img.fill_pattern(4);
    qovcimglib4_image_clear(img.get());
    EXPECT_TRUE(img.bytes() == fresh);

    img.fill_pattern(6);
    Image dst(3, 3);
    ASSERT_EQ(qovcimglib4_image_copy(dst.get(), img.get()), qovcimglib4_success);
    // The copy gets its own buffer even when the source's buffer came from the large-allocation
    // path.
    EXPECT_NE(dst->data, img->data);
    EXPECT_TRUE(dst.bytes() == img.bytes());
    if (hugepagetest::hugepages_supported())
    {
        EXPECT_EQ(hugepagetest::hugepage_advice(hugepagetest::first_whole_hugepage(dst->data)), hugepagetest::advice_present);
    }
}

TEST(cimglib_image, ResizeToNonPositiveEmpties)
{
    Image img(4, 4);
    // A non-positive side empties the record and frees its data, and this still counts as success.
    EXPECT_EQ(qovcimglib4_image_resize(img.get(), -10, 3), qovcimglib4_success);
    EXPECT_EQ(img.w(), 0);
    EXPECT_EQ(img.h(), 0);
    EXPECT_EQ(img->data, nullptr);
}

TEST(cimglib_image, ClearZeroesEveryByte)
{
    Image img(3, 3);
    img.fill_pattern();
    qovcimglib4_image_clear(img.get());
    EXPECT_EQ(img.bytes(), cimglibtest::Bytes(3 * 3 * 4, 0));
    Image empty;
    // Clearing an empty record leaves its data null rather than allocating.
    qovcimglib4_image_clear(empty.get());
    EXPECT_EQ(empty->data, nullptr);
}

TEST(cimglib_image, CopyIsDeepAndTakesTheSourceSize)
{
    Image src(5, 3), dst(2, 7);
    src.fill_pattern(9);
    ASSERT_EQ(qovcimglib4_image_copy(dst.get(), src.get()), qovcimglib4_success);
    EXPECT_EQ(dst.w(), 5);
    EXPECT_EQ(dst.h(), 3);
    EXPECT_EQ(dst.bytes(), src.bytes());
    EXPECT_NE(dst->data, src->data);
    qovcimglib4_set_pixel(src.get(), 0, 0, 0x11223344u);
    EXPECT_NE(dst.bytes(), src.bytes());

    // Copying a record onto itself must keep its size and content.
    EXPECT_EQ(qovcimglib4_image_copy(dst.get(), dst.get()), qovcimglib4_success);
    EXPECT_EQ(dst.w(), 5);

    Image empty;
    // An empty source empties the destination and releases its buffer.
    EXPECT_EQ(qovcimglib4_image_copy(dst.get(), empty.get()), qovcimglib4_success);
    EXPECT_EQ(dst.w(), 0);
    EXPECT_EQ(dst->data, nullptr);
}

TEST(cimglib_image, TransposeSwapsCoordinates)
{
    const int32_t sizes[][2] = {{3, 2}, {1, 4}, {4, 1}, {1, 1}, {5, 5}, {1600, 1400}};
    for (const auto &s : sizes)
    {
        Image img(s[0], s[1]), orig(s[0], s[1]);
        img.fill_pattern(3);
        orig.fill_pattern(3);
        ASSERT_EQ(qovcimglib4_transpose_image(img.get()), qovcimglib4_success);
        ASSERT_EQ(img.w(), s[1]);
        ASSERT_EQ(img.h(), s[0]);
        for (int32_t y = 0; y < img.h(); y++)
            for (int32_t x = 0; x < img.w(); x++)
                EXPECT_EQ(raw(img.get(), x, y), raw(orig.get(), y, x)) << x << "," << y;
    }
    Image empty;
    EXPECT_EQ(qovcimglib4_transpose_image(empty.get()), qovcimglib4_success);
    EXPECT_EQ(empty.w(), 0);
    EXPECT_EQ(empty->data, nullptr);
}

TEST(cimglib_image, FlipsMirrorEveryPixel)
{
    const int32_t sizes[][2] = {{1, 1}, {1, 4}, {4, 1}, {3, 2}, {4, 5}};
    for (const auto &s : sizes)
    {
        Image fx(s[0], s[1]), fy(s[0], s[1]), orig(s[0], s[1]);
        fx.fill_pattern(5);
        fy.fill_pattern(5);
        orig.fill_pattern(5);
        qovcimglib4_image_flipx(fx.get());
        qovcimglib4_image_flipy(fy.get());
        for (int32_t y = 0; y < s[1]; y++)
            for (int32_t x = 0; x < s[0]; x++)
            {
                // flipx maps column x to w-1-x, and flipy maps row y to h-1-y. Single-pixel and
                // single-line sizes cover the cases where nothing or only one axis moves.
                EXPECT_EQ(raw(fx.get(), x, y), raw(orig.get(), s[0] - 1 - x, y));
                EXPECT_EQ(raw(fy.get(), x, y), raw(orig.get(), x, s[1] - 1 - y));
            }
    }
    Image empty;
    qovcimglib4_image_flipx(empty.get());
    qovcimglib4_image_flipy(empty.get());
    EXPECT_TRUE(cimglibtest::record_is_valid(empty.get()));
}

TEST(cimglib_image, PixelAccessAtAndBeyondTheEdges)
{
    Image img(3, 2);
    img.fill_pattern(7);
    struct Case
    {
        int32_t x, y;
        bool valid;
    } cases[] = {{0, 0, true},   {2, 1, true},  {2, 0, true},     {0, 1, true},
                 {3, 0, false},  {0, 2, false}, {-1, 0, false},   {0, -1, false},
                 {3, 2, false},  {INT_MIN, 0, false}, {0, INT_MAX, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        unsigned char out[4] = {9, 9, 9, 9};
        int32_t want = c.valid ? qovcimglib4_success : qovcimglib4_failure;
        // For refused coordinates the expected result is all zeros, so both getters must zero
        // their outputs on failure instead of leaving the 9s.
        std::array<unsigned char, 4> expect{};
        if (c.valid)
            expect = raw(img.get(), c.x, c.y);
        EXPECT_EQ(qovcimglib4_get_pixel(img.get(), c.x, c.y, out), want);
        EXPECT_EQ((std::array<unsigned char, 4>{out[0], out[1], out[2], out[3]}), expect);

        unsigned char r = 9, g = 9, b = 9, a = 9;
        EXPECT_EQ(qovcimglib4_get_pixel_RGBA(img.get(), c.x, c.y, &r, &g, &b, &a), want);
        EXPECT_EQ((std::array<unsigned char, 4>{r, g, b, a}), expect);
        // Null channel pointers are skipped, and only g is written.
        EXPECT_EQ(qovcimglib4_get_pixel_RGBA(img.get(), c.x, c.y, nullptr, &g, nullptr, nullptr),
                  want);
        EXPECT_EQ(g, expect[1]);

        cimglibtest::Bytes before = img.bytes();
        EXPECT_EQ(qovcimglib4_set_pixel(img.get(), c.x, c.y, 0xA1B2C3D4u), want);
        EXPECT_EQ(qovcimglib4_set_pixel_RGBA(img.get(), c.x, c.y, 1, 2, 3, 4), want);
        // On valid coordinates set_pixel runs first and set_pixel_RGBA overwrites it, so the pixel
        // ends as 1,2,3,4. Refused calls must leave every byte as it was.
        if (c.valid)
            EXPECT_EQ(raw(img.get(), c.x, c.y), (std::array<unsigned char, 4>{1, 2, 3, 4}));
        else
            EXPECT_EQ(img.bytes(), before);
    }
    unsigned char out[4];
    EXPECT_EQ(qovcimglib4_get_pixel(img.get(), 0, 0, nullptr), qovcimglib4_failure);
    EXPECT_EQ(qovcimglib4_get_pixel(nullptr, 0, 0, out), qovcimglib4_failure);
    EXPECT_EQ(qovcimglib4_set_pixel(nullptr, 0, 0, 1u), qovcimglib4_failure);
    // With all four channel pointers null at a valid pixel, the call still succeeds.
    EXPECT_EQ(qovcimglib4_get_pixel_RGBA(img.get(), 1, 1, nullptr, nullptr, nullptr, nullptr),
              qovcimglib4_success);
    Image empty;
    EXPECT_EQ(qovcimglib4_get_pixel(empty.get(), 0, 0, out), qovcimglib4_failure);
}

TEST(cimglib_image, PackedValueAndChannelBits)
{
    Image img(1, 1);
    ASSERT_EQ(qovcimglib4_set_pixel(img.get(), 0, 0, 0x80FF0000u), qovcimglib4_success);
    unsigned char r, g, b, a;
    // Alpha sits in the top byte, then blue and green, with red in the low byte. So 0x80FF0000
    // gives a = 128, b = 255, g = 0 and r = 0.
    qovcimglib4_get_pixel_RGBA(img.get(), 0, 0, &r, &g, &b, &a);
    EXPECT_EQ((std::array<unsigned char, 4>{r, g, b, a}),
              (std::array<unsigned char, 4>{0, 0, 255, 128}));

    // Channels keep their low 8 bits.
    ASSERT_EQ(qovcimglib4_set_pixel_RGBA(img.get(), 0, 0, 0x1FF, -1, 256, 0x12345678),
              qovcimglib4_success);
    // Each channel keeps only its low byte: 0x1FF and -1 give 0xFF, 256 gives 0, and 0x12345678
    // gives 0x78.
    EXPECT_EQ(raw(img.get(), 0, 0), (std::array<unsigned char, 4>{0xFF, 0xFF, 0x00, 0x78}));
}

TEST(cimglib_image, ExportedTestFunctionWrapsIn32Bits)
{
    // The expected values match x*x + y*y wrapped to 32 bits. 65536 squared is 2^32, which wraps
    // to 0. INT32_MIN squared is 2^62, which also wraps to 0, plus 1 gives 1.
    EXPECT_EQ(qovcimglib4_exportedtestfn(3, 4), 25);
    EXPECT_EQ(qovcimglib4_exportedtestfn(-3, 0), 9);
    EXPECT_EQ(qovcimglib4_exportedtestfn(65536, 0), 0);
    EXPECT_EQ(qovcimglib4_exportedtestfn(46341, 0), -2147479015); // 2147488281 - 2^32
    EXPECT_EQ(qovcimglib4_exportedtestfn(INT32_MIN, 1), 1);
}

TEST(cimglib_image, DiagnosticInitPrintsEachStep)
{
    // The whole text is compared, so any change to the wording, the order of steps or a reported
    // size fails this test.
    std::string out = cimglibtest::stdout_of([] { qovcimglib4_test_init(); });
    EXPECT_EQ(out, "Testing basic image operations for memory leaks...\n"
                   "use valgrind...\n"
                   "res=0 (1000,1000)\n"
                   "res=0 (200,1000)\n"
                   "res=0 (500,500)\n"
                   "res=0, img2=(500,500), img1=(500,500)\n"
                   "res=0 (0,0)\n"
                   "res=0 (0,0)\n"
                   "res=0, img2=(0,0), img1=(0,0)\n");
}
