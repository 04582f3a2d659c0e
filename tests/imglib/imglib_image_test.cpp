// qovpixel, qovfloatpixel and qovimage: storage, pixel access, colour planes, mask painting,
// compositing, sampling, resampling and transforms.

#include <cmath>

#include "imglib/qovcppimglib4_qovimage.hpp"
#include "tests/imglib/imglib_testutil.hpp"

using namespace qov;
using imglibtest::random_image;

namespace
{

// Three pixels with every channel distinct, so a swapped channel or a misplaced pixel shows up in
// comparisons.
const qovpixel A(10, 20, 30, 40), B(50, 60, 70, 80), C(90, 100, 110, 120);

// Resizes to w x h, then fills pixels in row-major order: index i goes to (i % w, i / w). A
// shorter list leaves the remaining pixels as resize left them, and an empty list gives a fully
// cleared image.
qovimage image_of(int w, int h, std::initializer_list<qovpixel> pixels)
{
    qovimage img;
    EXPECT_EQ(img.resize(w, h), qovimage_success);
    int i = 0;
    for (const qovpixel& p : pixels) {
        img.set_pixel(i % w, i / w, p);
        i++;
    }
    return img;
}

// Lists pixels row by row, in the same order image_of fills them, so the two round-trip.
std::vector<qovpixel> pixels_of(const qovimage& img)
{
    std::vector<qovpixel> out;
    for (int y = 0; y < img.Ny; y++)
        for (int x = 0; x < img.Nx; x++) out.push_back(img.get_pixel(x, y));
    return out;
}

}  // namespace

// Indices 0 to 3 map to r, g, b, a, and any other index reads alpha. The memcpy shows the
// in-memory layout is r, g, b, a. Float pixels do componentwise arithmetic without clamping, so
// d.a becomes 0 - 1 = -1.
TEST(imglib_pixel, channels_and_float_arithmetic)
{
    qovpixel p(1, 2, 3, 4);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(p[3], 4);
    EXPECT_EQ(p[7], 4);  // any other index is alpha
    p[1] = 9;
    EXPECT_EQ(p.g, 9);
    unsigned char mem[4];
    std::memcpy(mem, &p, 4);
    EXPECT_EQ(mem[0], 1);
    EXPECT_EQ(mem[3], 4);

    const qovfloatpixel f(0.5f, 0.25f, 1.0f, 0.0f), g(0.25f, 0.25f, 0.5f, 1.0f);
    const qovfloatpixel s = f + g, d = f - g, m = f * 2.0f, q = f / 2.0f;
    EXPECT_FLOAT_EQ(s.r, 0.75f);
    EXPECT_FLOAT_EQ(s.a, 1.0f);
    EXPECT_FLOAT_EQ(d.b, 0.5f);
    EXPECT_FLOAT_EQ(d.a, -1.0f);
    EXPECT_FLOAT_EQ(m.g, 0.5f);
    EXPECT_FLOAT_EQ(q.b, 0.5f);
    EXPECT_FLOAT_EQ(f[5], 0.0f);
    EXPECT_FLOAT_EQ(qovfloatpixel().r, 0.0f);
}

// Resize keeps the overlapping top-left region and zeroes new pixels. 2 x 2 {A, B, C, A} becomes 3
// x 1 {A, B, 0}, then 1 x 3 keeps only (0, 0) = A. A negative width leaves the image empty with
// null data.
TEST(imglib_image, resize_keeps_overlap_and_clears_the_rest)
{
    qovimage img;
    EXPECT_EQ(img.resize(2, 2), qovimage_success);
    EXPECT_EQ(pixels_of(img), std::vector<qovpixel>(4, qovpixel()));
    img = image_of(2, 2, {A, B, C, A});
    EXPECT_EQ(img.resize(3, 1), qovimage_success);
    EXPECT_EQ(pixels_of(img), (std::vector<qovpixel>{A, B, qovpixel()}));
    EXPECT_EQ(img.resize(1, 3), qovimage_success);
    EXPECT_EQ(pixels_of(img), (std::vector<qovpixel>{A, qovpixel(), qovpixel()}));
    EXPECT_EQ(img.resize(-1, 3), qovimage_success);
    EXPECT_EQ(img.data, nullptr);
    EXPECT_EQ(img.width, 0);

    qovimage big = image_of(2, 1, {A, B});
    unsigned char* before = big.data;
    // 4 * 32768 * 16384 = 2^31 does not fit in an int, so the resize must fail and leave the old
    // storage, size and pixels in place.
    EXPECT_EQ(big.resize(32768, 16384), qovimage_failure);  // 4 * w * h = 2^31
    EXPECT_EQ(big.data, before);
    EXPECT_EQ(big.Nx, 2);
    EXPECT_EQ(big.get_pixel(1, 0), B);
}

// Copies are deep, with their own storage, so resizing b leaves a unchanged. Assignment copies
// size and pixels. Moves hand over the storage pointer and leave the source empty with null data
// and zero size.
TEST(imglib_image, views_copies_and_moves)
{
    qovimage a = image_of(2, 1, {A, B});
    qovimage b = a;
    EXPECT_NE(b.data, a.data);
    EXPECT_EQ(pixels_of(b), pixels_of(a));
    b.resize(4, 4);
    EXPECT_EQ(a.width, 2);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.height, 4);
    a = b;
    EXPECT_EQ(a.width, 4);
    // b kept A and B in its top row when it grew to 4 x 4, so after a = b, pixel (1, 0) is still
    // B.
    EXPECT_EQ(a.get_pixel(1, 0), B);

    unsigned char* storage = b.data;
    qovimage c(std::move(b));
    EXPECT_EQ(c.data, storage);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.height, 0);
    a = std::move(c);
    EXPECT_EQ(a.data, storage);
    EXPECT_EQ(c.Nx, 0);
}

TEST(imglib_image, pixel_access)
{
    // Reads outside the image return the default pixel and writes there fail. img(c, x, y)
    // addresses byte 4 * (y * Nx + x) + c, so img(3, 1, 0) is data[7] = B.a, while img[4] is raw
    // byte 4, which is B.r.
    qovimage img = image_of(2, 2, {A, B, C, A});
    EXPECT_EQ(img.get_pixel(5, 0), qovpixel());
    EXPECT_EQ(img.get_pixel(0, -1), qovpixel());
    EXPECT_EQ(img.set_pixel(-1, 0, C), qovimage_failure);
    EXPECT_EQ(img.set_pixel(0, 2, 1, 2, 3, 4), qovimage_failure);
    EXPECT_EQ(img.set_pixel(1, 1, 1, 2, 3, 4), qovimage_success);
    EXPECT_EQ(img.get_pixel(1, 1), qovpixel(1, 2, 3, 4));
    EXPECT_EQ(img(3, 1, 0), B.a);
    EXPECT_EQ(&img(3, 1, 0), &img.data[7]);
    EXPECT_EQ(img[4], B.r);

    // Float channels are clamped to 0 ... 1 and scaled by 255 with truncation: 1.5 becomes 255,
    // -0.2 becomes 0, and 0.5 becomes 127. Reading back divides by 255, so 127 / 255 is about
    // 0.498.
    EXPECT_EQ(img.set_fpixel(0, 0, qovfloatpixel(1.5f, -0.2f, 0.5f, 1.0f)), qovimage_success);
    EXPECT_EQ(img.get_pixel(0, 0), qovpixel(255, 0, 127, 255));
    const qovfloatpixel f = img.get_fpixel(0, 0);
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.0f);
    EXPECT_NEAR(f.b, 0.498f, 0.001f);
    EXPECT_FLOAT_EQ(f.a, 1.0f);
    EXPECT_EQ(img.set_fpixel(2, 0, f), qovimage_failure);
    EXPECT_FLOAT_EQ(img.get_fpixel(9, 9).a, 0.0f);
    // A NaN channel is stored as 0.
    img.set_fpixel(0, 0, qovfloatpixel(std::nanf(""), 0, 0, 0));
    EXPECT_EQ(img.get_pixel(0, 0).r, 0);
}

TEST(imglib_image, setall_clear_subimage)
{
    qovimage img = image_of(3, 2, {});
    img.setall(C);
    EXPECT_EQ(pixels_of(img), std::vector<qovpixel>(6, C));
    img.clear();
    EXPECT_EQ(pixels_of(img), std::vector<qovpixel>(6, qovpixel()));

    // subimage(x0, y0, x1, y1) takes the half-open box [x0, x1) x [y0, y1); parts outside the
    // source come back as the zero pixel. For (1, 1, 3, 3), only (1, 1) = A lies inside. x1 < x0
    // gives a 0 x 0 result.
    const qovimage src = image_of(2, 2, {A, B, C, A});
    const qovpixel Z;
    struct
    {
        int x0, y0, x1, y1, w, h;
        std::vector<qovpixel> want;
    } cases[] = {
        {1, 1, 3, 3, 2, 2, {A, Z, Z, Z}},
        {-1, -1, 1, 1, 2, 2, {Z, Z, Z, A}},
        {0, -1, 2, 1, 2, 2, {Z, Z, A, B}},
        {0, 0, 2, 2, 2, 2, {A, B, C, A}},
        {2, 0, 1, 5, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const qovimage s = src.subimage(c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(s.Nx, c.w);
        ASSERT_EQ(s.Ny, c.h);
        EXPECT_EQ(pixels_of(s), c.want) << c.x0 << "," << c.y0;
    }
}

// Each source pixel is compared against the place transform_dest says it should land on a 4 x 3
// image. A non-square image makes mixed-up axes or a missing width/height swap for turning
// transforms show up.
TEST(imglib_image, transforms_follow_destination_formulas_on_non_square)
{
    using namespace imglibtest;
    const int Nx = 4, Ny = 3;
    const qovimage src = random_image(Nx, Ny, 5);
    for (transform t : {t_transpose, t_rotcw, t_rotccw, t_flipx, t_flipy}) {
        qovimage got;
        switch (t) {
        case t_transpose: got = src.transpose(); break;
        case t_rotcw: got = src.rotcw(); break;
        case t_rotccw: got = src.rotccw(); break;
        case t_flipx: got = src.flipx(); break;
        case t_flipy: got = src.flipy(); break;
        }
        ASSERT_EQ(got.Nx, transform_turns(t) ? Ny : Nx);
        ASSERT_EQ(got.Ny, transform_turns(t) ? Nx : Ny);
        for (int y = 0; y < Ny; y++)
            for (int x = 0; x < Nx; x++) {
                int dx = -1, dy = -1;
                transform_dest(t, Nx, Ny, x, y, &dx, &dy);
                ASSERT_EQ(got.get_pixel(dx, dy), src.get_pixel(x, y)) << t << " " << x << "," << y;
            }
    }
    // A small fixed check beside the formula-based one: flipx reverses a row, and rotcw turns a 2
    // x 1 row into a 1 x 2 column with A on top.
    EXPECT_EQ(pixels_of(image_of(3, 1, {A, B, C}).flipx()), (std::vector<qovpixel>{C, B, A}));
    const qovimage turned = image_of(2, 1, {A, B}).rotcw();
    ASSERT_EQ(turned.Nx, 1);
    ASSERT_EQ(turned.Ny, 2);
    EXPECT_EQ(turned.get_pixel(0, 0), A);
}

// A colour plane is one channel, 0 to 3, copied into a plane of the image's size. Index 4 prints
// an error and returns a zeroed plane of the same 3 x 2 size rather than an empty one.
TEST(imglib_image, colorplanes)
{
    const qovimage one = image_of(1, 1, {qovpixel(10, 20, 30, 40)});
    const qovbitplane red = one.get_colorplane(0);
    ASSERT_EQ(red.Nx, 1);
    EXPECT_EQ(red.get(0, 0), 10);
    EXPECT_EQ(one.get_colorplane(3).get(0, 0), 40);

    const qovimage img = random_image(3, 2, 8);
    testing::internal::CaptureStdout();
    const qovbitplane bad = img.get_colorplane(4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "qovimage::get_colorplane: error: 4 is outside indices of valid colorplanes [0,4)\n");
    ASSERT_EQ(bad.Nx, 3);
    ASSERT_EQ(bad.Ny, 2);
    EXPECT_EQ(imglibtest::bytes_of(bad), std::vector<unsigned char>(6, 0));
    for (int c = 0; c < 4; c++) {
        const qovbitplane p = img.get_colorplane(c);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 3; x++) ASSERT_EQ(p.get(x, y), img(c, x, y));
    }

    qovimage target = image_of(2, 2, {A, B, C, A});
    qovbitplane p;
    p.resize(1, 1);
    p.set(0, 0, 99);
    // A 1 x 1 plane on a 2 x 2 image only replaces the alpha of (0, 0); the other pixels keep
    // their values.
    EXPECT_EQ(target.set_colorplane(3, &p), qovimage_success);
    EXPECT_EQ(pixels_of(target), (std::vector<qovpixel>{qovpixel(10, 20, 30, 99), B, C, A}));
    EXPECT_EQ(target.set_colorplane(0, nullptr), qovimage_failure);
    testing::internal::CaptureStdout();
    EXPECT_EQ(target.set_colorplane(-1, &p), qovimage_failure);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "qovimage::set_colorplane: error: -1 is outside indices of valid colorplanes [0,4)\n");
}

// A pixel is painted where the mask value is at least the threshold. With mask values 0, 1 and
// 200: threshold 1 paints the last two, 201 paints none, 0 paints all, and 200 or 2 paint only the
// third.
TEST(imglib_image, mask_threshold_and_clipping)
{
    qovbitplane mask;
    mask.resize(3, 1);
    mask.set(0, 0, 0);
    mask.set(1, 0, 1);
    mask.set(2, 0, 200);
    const qovpixel red(255, 0, 0, 255);
    struct
    {
        int threshold;
        std::vector<bool> painted;
    } cases[] = {{1, {false, true, true}},
                 {201, {false, false, false}},
                 {0, {true, true, true}},
                 {200, {false, false, true}},
                 {2, {false, false, true}}};
    for (const auto& c : cases) {
        qovimage img = image_of(3, 1, {A, B, C});
        EXPECT_EQ(img.apply_bitplane_mask(0, 0, &mask, red, (unsigned char)c.threshold), 0);
        const qovpixel orig[3] = {A, B, C};
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(img.get_pixel(x, 0), c.painted[x] ? red : orig[x]) << c.threshold << " " << x;
    }

    qovbitplane full;
    full.resize(3, 1);
    full.setall(255);
    qovimage img = image_of(3, 1, {A, B, C});
    // The mask is clipped to the image: placed at x = 2 only its first column lands, and at x = 3
    // or x = -3 nothing lands, yet both still return success.
    EXPECT_EQ(img.apply_bitplane_mask(2, 0, &full, red, 1), qovimage_success);
    EXPECT_EQ(pixels_of(img), (std::vector<qovpixel>{A, B, red}));
    img = image_of(3, 1, {A, B, C});
    EXPECT_EQ(img.apply_bitplane_mask(3, 0, &full, red, 1), qovimage_success);
    EXPECT_EQ(img.apply_bitplane_mask(-3, 0, &full, red, 1), qovimage_success);
    EXPECT_EQ(pixels_of(img), (std::vector<qovpixel>{A, B, C}));
    EXPECT_EQ(img.apply_bitplane_mask(0, 0, nullptr, red, 1), qovimage_failure);

    // Every placement of a random mask around a non-square image, right and bottom edges
    // included, against a checked per-pixel loop.
    const qovimage base = random_image(7, 5, 30);
    const qovbitplane m = imglibtest::random_plane(4, 3, 31);
    // Offsets from -4 to 7 and from -3 to 5 move the 4 x 3 mask from fully off the left and top
    // edges to fully off the right and bottom edges. The reference leans on set_pixel ignoring
    // out-of-range writes.
    for (int y0 = -3; y0 <= 5; y0++)
        for (int x0 = -4; x0 <= 7; x0++) {
            qovimage got = base;
            got.apply_bitplane_mask(x0, y0, &m, red, 128);
            qovimage want = base;
            for (int v = 0; v < 3; v++)
                for (int u = 0; u < 4; u++)
                    if (m.get(u, v) >= 128) want.set_pixel(x0 + u, y0 + v, red);
            ASSERT_EQ(imglibtest::bytes_of(got), imglibtest::bytes_of(want)) << x0 << "," << y0;
        }
}

TEST(imglib_image, apply_image_source_over)
{
    // The rule in 0 ... 1 units: colour c_src + c_dst (1 - a_src), alpha 1 - (1 - a_dst)(1 -
    // a_src).
    auto over = [](qovpixel d, qovpixel s) {
        const double as = s.a / 255.0, ad = d.a / 255.0;
        qovpixel out;
        for (int c = 0; c < 3; c++) {
            const double v = 255.0 * (s[c] / 255.0 + d[c] / 255.0 * (1.0 - as));
            out[c] = (unsigned char)(v > 255.0 ? 255.0 : v);
        }
        out.a = (unsigned char)(255.0 * (1.0 - (1.0 - ad) * (1.0 - as)));
        return out;
    };
    struct
    {
        qovpixel dst, src;
        int want_alpha;
    } cases[] = {
        {qovpixel(10, 20, 30, 0), qovpixel(200, 100, 50, 255), 255},
        {qovpixel(10, 20, 30, 255), qovpixel(200, 100, 50, 0), 255},
        {qovpixel(0, 0, 0, 0), qovpixel(0, 0, 0, 0), 0},
        {qovpixel(1, 2, 3, 128), qovpixel(4, 5, 6, 128), 191},
        {qovpixel(250, 250, 250, 10), qovpixel(200, 200, 200, 20), 29},
    };
    for (const auto& c : cases) {
        qovimage d = image_of(1, 1, {c.dst});
        const qovimage s = image_of(1, 1, {c.src});
        EXPECT_EQ(d.apply_image(0, 0, &s), qovimage_success);
        EXPECT_EQ(d.get_pixel(0, 0).a, c.want_alpha);
        EXPECT_EQ(d.get_pixel(0, 0), over(c.dst, c.src));
    }
    {
        // An opaque source replaces the colour; colours that sum past 1 are capped.
        qovimage d = image_of(1, 1, {qovpixel(250, 250, 250, 10)});
        const qovimage s = image_of(1, 1, {qovpixel(200, 7, 200, 255)});
        d.apply_image(0, 0, &s);
        EXPECT_EQ(d.get_pixel(0, 0), qovpixel(200, 7, 200, 255));
        const qovimage clear = image_of(1, 1, {qovpixel(200, 7, 200, 0)});
        d.apply_image(0, 0, &clear);
        EXPECT_EQ(d.get_pixel(0, 0).r, 255);
        EXPECT_EQ(d.get_pixel(0, 0).a, 255);
    }

    // Every byte of an opaque source comes through unchanged.
    qovimage d = random_image(16, 16, 1);
    qovimage s = random_image(16, 16, 2);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) s(3, x, y) = 255;
    d.apply_image(0, 0, &s);
    EXPECT_EQ(imglibtest::bytes_of(d), imglibtest::bytes_of(s));

    // Placement is clipped like the other stamps.
    qovimage dst = image_of(3, 1, {A, B, C});
    const qovimage opaque = image_of(2, 1, {qovpixel(1, 1, 1, 255), qovpixel(2, 2, 2, 255)});
    // Placed at x = 2, only the source's first pixel fits; placed at x = -1, only its second pixel
    // lands, at x = 0.
    EXPECT_EQ(dst.apply_image(2, 0, &opaque), qovimage_success);
    EXPECT_EQ(pixels_of(dst), (std::vector<qovpixel>{A, B, qovpixel(1, 1, 1, 255)}));
    EXPECT_EQ(dst.apply_image(-1, 0, &opaque), qovimage_success);
    EXPECT_EQ(dst.get_pixel(0, 0), qovpixel(2, 2, 2, 255));
    EXPECT_EQ(dst.get_pixel(1, 0), B);
    EXPECT_EQ(dst.apply_image(0, 0, nullptr), qovimage_failure);
}

TEST(imglib_image, interpolate_and_rescale)
{
    // Interpolation between the two pixel centres at 0 and 1: x = 0.5 gives exactly half of each
    // channel, and in these cases x beyond either end takes the end pixel's value.
    const qovimage two = image_of(2, 1, {qovpixel(0, 0, 0, 0), qovpixel(255, 255, 255, 255)});
    const qovfloatpixel mid = two.interpolate(0.5f, 0.0f);
    for (int c = 0; c < 4; c++) EXPECT_NEAR(mid[c], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(two.interpolate(-0.5f, 0.0f).a, 0.0f);
    EXPECT_FLOAT_EQ(two.interpolate(1.3f, 0.2f).g, 1.0f);
    EXPECT_FLOAT_EQ(two.interpolate(-0.3f, -0.2f).g, 0.0f);
    EXPECT_FLOAT_EQ(two.interpolate(0.5f, 0.5f).r, 0.0f);

    // Scaling 2 columns to 3 maps output columns to source columns 0, 0 and 1, giving A, A, B in
    // each row.
    const qovimage ab = image_of(2, 2, {A, B, A, B});
    const qovimage r = ab.rescale(3, 2);
    EXPECT_EQ(pixels_of(r), (std::vector<qovpixel>{A, A, B, A, A, B}));

    const qovimage src = random_image(6, 5, 9);
    struct
    {
        int w, h;
    } sizes[] = {{11, 3}, {2, 9}, {1, 4}, {5, 1}, {1, 1}};
    for (const auto& s : sizes) {
        const qovimage got = src.rescale(s.w, s.h);
        ASSERT_EQ(got.Nx, s.w);
        ASSERT_EQ(got.Ny, s.h);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) {
                // Each output pixel must equal interpolate at the whole-number source position
                // from rescale_source, and at such a position that is just the source pixel
                // itself.
                const int sx = imglibtest::rescale_source(6, s.w, x);
                const int sy = imglibtest::rescale_source(5, s.h, y);
                qovimage probe = image_of(1, 1, {});
                probe.set_fpixel(0, 0, src.interpolate((float)sx, (float)sy));
                ASSERT_EQ(got.get_pixel(x, y), probe.get_pixel(0, 0)) << s.w << "x" << s.h;
                ASSERT_EQ(got.get_pixel(x, y), src.get_pixel(sx, sy));
            }
    }
    // Rescaling an empty image still gives the requested size, filled with cleared pixels.
    EXPECT_EQ(pixels_of(qovimage().rescale(1, 2)), std::vector<qovpixel>(2, qovpixel()));
}
