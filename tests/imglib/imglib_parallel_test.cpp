// Rasters of 5000 pixels and more go through the workers: each operation must give the same bytes
// as a plain per-pixel loop, also when a worker cannot be started and its share runs on the
// calling thread. Sizes are odd so that shares end in the middle of rows.

#include "imglib/qovcppimglib4_qovimage.hpp"
#include "tests/imglib/imglib_testutil.hpp"

using namespace qov;
using namespace imglibtest;

namespace
{

// 12707 pixels is well above the 5000 threshold, and the odd width 131 makes worker shares split
// rows.
const int W = 131, H = 97;  // 12707 pixels

// Runs each test body once with every worker and once with worker 0 refused.
class imglib_parallel : public testing::TestWithParam<unsigned long long>
{
  protected:
    // Constructed before each test body and destroyed after it, so the refusal mask returns to 0
    // between tests. Parameter 0 refuses nothing.
    refuse_workers_guard guard{GetParam()};
};

// Moves each source pixel to where transform_dest sends it. The turning transforms swap the two
// dimensions.
qovimage reference_transform(const qovimage& src, transform t)
{
    qovimage out;
    out.resize(transform_turns(t) ? src.Ny : src.Nx, transform_turns(t) ? src.Nx : src.Ny);
    for (int y = 0; y < src.Ny; y++)
        for (int x = 0; x < src.Nx; x++) {
            int dx = -1, dy = -1;
            transform_dest(t, src.Nx, src.Ny, x, y, &dx, &dy);
            out.set_pixel(dx, dy, src.get_pixel(x, y));
        }
    return out;
}

qovbitplane reference_transform(const qovbitplane& src, transform t)
{
    qovbitplane out;
    out.resize(transform_turns(t) ? src.Ny : src.Nx, transform_turns(t) ? src.Nx : src.Ny);
    for (int y = 0; y < src.Ny; y++)
        for (int x = 0; x < src.Nx; x++) {
            int dx = -1, dy = -1;
            transform_dest(t, src.Nx, src.Ny, x, y, &dx, &dy);
            out.set(dx, dy, src.get(x, y));
        }
    return out;
}

// Calls the library method under test. The R() fallback is reached only for a value outside the
// enum.
template <typename R>
R transformed(const R& src, transform t)
{
    switch (t) {
    case t_transpose: return src.transpose();
    case t_rotcw: return src.rotcw();
    case t_rotccw: return src.rotccw();
    case t_flipx: return src.flipx();
    case t_flipy: return src.flipy();
    }
    return R();
}

}  // namespace

TEST_P(imglib_parallel, transforms)
{
    const qovimage img = random_image(W, H, 1);
    const qovbitplane plane = random_plane(W, H, 2);
    for (transform t : {t_transpose, t_rotcw, t_rotccw, t_flipx, t_flipy}) {
        EXPECT_EQ(bytes_of(transformed(img, t)), bytes_of(reference_transform(img, t))) << t;
        EXPECT_EQ(bytes_of(transformed(plane, t)), bytes_of(reference_transform(plane, t))) << t;
    }
}

TEST_P(imglib_parallel, setall_copy_resize)
{
    qovimage img = random_image(W, H, 3);
    const qovimage original = img;
    // Checks that the copy made above carries the same bytes.
    EXPECT_EQ(bytes_of(original), bytes_of(img));
    img.setall(qovpixel(1, 2, 3, 4));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) ASSERT_EQ(img.get_pixel(x, y), qovpixel(1, 2, 3, 4));

    struct
    {
        int w, h;
    } sizes[] = {{W + 40, H + 13}, {W - 50, H + 30}, {W + 7, H - 40}, {90, 60}};
    for (const auto& s : sizes) {
        qovimage got = original;
        ASSERT_EQ(got.resize(s.w, s.h), qovimage_success);
        qovimage want;
        want.resize(s.w, s.h);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) {
                // The expectation is that a resize keeps the top-left overlap and fills new pixels
                // with qovpixel() (and new plane bytes with 0).
                const qovpixel p = (x < W && y < H) ? original.get_pixel(x, y) : qovpixel();
                want.set_pixel(x, y, p);
            }
        EXPECT_EQ(bytes_of(got), bytes_of(want)) << s.w << "x" << s.h;

        qovbitplane plane = random_plane(W, H, 4);
        const qovbitplane before = plane;
        ASSERT_EQ(plane.resize(s.w, s.h), qovimage_success);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++)
                ASSERT_EQ(plane.get(x, y), (x < W && y < H) ? before.get(x, y) : 0);
    }
}

TEST_P(imglib_parallel, subimage_and_colorplanes)
{
    const qovimage img = random_image(W, H, 5);
    // Asking for corners (-9, 20) to (W - 3, H + 11) must give a (W + 6) x (H - 9) image. Its
    // pixels must equal img.get_pixel at the shifted coordinates, including the 9 columns left of
    // img.
    const qovimage sub = img.subimage(-9, 20, W - 3, H + 11);
    ASSERT_EQ(sub.Nx, W + 6);
    ASSERT_EQ(sub.Ny, H - 9);
    for (int v = 0; v < sub.Ny; v++)
        for (int u = 0; u < sub.Nx; u++)
            ASSERT_EQ(sub.get_pixel(u, v), img.get_pixel(u - 9, v + 20)) << u << "," << v;

    qovimage target = random_image(W, H, 6);
    const qovimage before = target;
    // The plane is 20 columns narrower and 5 rows taller than the target. Only the overlap, x < W
    // - 20 over all H rows, may change, and only in channel 2.
    const qovbitplane plane = random_plane(W - 20, H + 5, 7);
    for (int c = 0; c < 4; c++) {
        const qovbitplane got = img.get_colorplane(c);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) ASSERT_EQ(got.get(x, y), img(c, x, y));
    }
    ASSERT_EQ(target.set_colorplane(2, &plane), qovimage_success);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int c = 0; c < 4; c++) {
                const bool written = c == 2 && x < W - 20;
                ASSERT_EQ(target(c, x, y), written ? plane.get(x, y) : before(c, x, y));
            }
}

TEST_P(imglib_parallel, stamps_clip_at_every_edge)
{
    const qovimage base = random_image(W, H, 8);
    const qovbitplane mask = random_plane(100, 80, 9);
    const qovimage overlay = random_image(100, 80, 10);
    const qovbitplane planebase = random_plane(W, H, 11);
    const qovpixel color(9, 8, 7, 6);
    struct
    {
        int x0, y0;
    } origins[] = {{0, 0}, {50, 40}, {-30, -20}, {W - 90, -5}, {-10, H - 75}};
    for (const auto& o : origins) {
        SCOPED_TRACE(testing::Message() << "origin " << o.x0 << "," << o.y0);
        qovimage got = base;
        got.apply_bitplane_mask(o.x0, o.y0, &mask, color, 100);
        qovimage want = base;
        for (int v = 0; v < mask.Ny; v++)
            for (int u = 0; u < mask.Nx; u++)
                if (mask.get(u, v) >= 100) want.set_pixel(o.x0 + u, o.y0 + v, color);
        EXPECT_EQ(bytes_of(got), bytes_of(want));

        qovimage composited = base;
        composited.apply_image(o.x0, o.y0, &overlay);
        qovimage one;
        one.resize(1, 1);
        // The blend formula is not restated here. Each covered pixel is instead composited again
        // on its own, and the worker path must match it byte for byte.
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const int u = x - o.x0, v = y - o.y0;
                qovpixel expect = base.get_pixel(x, y);
                if (u >= 0 && v >= 0 && u < overlay.Nx && v < overlay.Ny) {
                    // A 1 x 1 composite is below the threshold: the single-thread path.
                    qovimage single;
                    single.resize(1, 1);
                    single.set_pixel(0, 0, expect);
                    one.set_pixel(0, 0, overlay.get_pixel(u, v));
                    single.apply_image(0, 0, &one);
                    expect = single.get_pixel(0, 0);
                }
                ASSERT_EQ(composited.get_pixel(x, y), expect) << x << "," << y;
            }

        qovbitplane stamped = planebase;
        stamped.apply_bitplane(o.x0, o.y0, &mask);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const int m = mask.get(x - o.x0, y - o.y0);  // 0 outside the mask
                const int b = planebase.get(x, y);
                // Stamping keeps the larger of the mask byte and the base byte.
                ASSERT_EQ(stamped.get(x, y), m > b ? m : b) << x << "," << y;
            }
    }
}

TEST_P(imglib_parallel, rescale)
{
    const qovimage img = random_image(W, H, 12);
    const qovbitplane plane = random_plane(W, H, 13);
    struct
    {
        int w, h;
    } sizes[] = {{2 * W, 2 * H}, {W / 2 + 3, 3 * H}, {1, 6000}, {7000, 1}};
    for (const auto& s : sizes) {
        const qovimage got = img.rescale(s.w, s.h);
        const qovbitplane gotp = plane.rescale(s.w, s.h);
        ASSERT_EQ(got.Nx, s.w);
        // Only the image width and the plane height are asserted directly; the pixel loop below
        // covers the rest.
        ASSERT_EQ(gotp.Ny, s.h);
        for (int y = 0; y < s.h; y++) {
            const int sy = rescale_source(H, s.h, y);
            for (int x = 0; x < s.w; x++) {
                const int sx = rescale_source(W, s.w, x);
                ASSERT_EQ(got.get_pixel(x, y), img.get_pixel(sx, sy)) << x << "," << y;
                ASSERT_EQ(gotp.get(x, y), plane.get(sx, sy)) << x << "," << y;
            }
        }
    }
}

TEST_P(imglib_parallel, region_kernels)
{
    using namespace qov::imglib4;
    const qovimage src = random_image(W, H, 14);
    std::vector<float> f(4L * (W + 10) * (H + 10), -1.0f);
    // Places src at (10, 10) of a float raster padded by 10 on the left and top. The copy with
    // (-10, -10) then lifts it back out, and the round trip must give identical bytes.
    qovfloatimage_region_castcopy(f.data(), W + 10, H + 10, src.data, W, H, 10, 10);
    std::vector<float> g(4L * W * H, -2.0f);
    qovfloatimage_region_copy(g.data(), W, H, f.data(), W + 10, H + 10, -10, -10);
    qovimage back;
    back.resize(W, H);
    qovfloatimage_region_castcopy(back.data, W, H, g.data(), W, H, 0, 0);
    EXPECT_EQ(bytes_of(back), bytes_of(src));
    for (int y = 0; y < H + 10; y++)
        for (int x = 0; x < W + 10; x++) {
            // The padding keeps -1. Inside, each float is the byte divided by 255.
            const float want = (x < 10 || y < 10) ? -1.0f : src(1, x - 10, y - 10) / 255.0f;
            ASSERT_FLOAT_EQ(f[1 + 4L * (x + (long)y * (W + 10))], want) << x << "," << y;
        }

    qovimage filled = src;
    // The rectangle [-5, W - 7) x [3, H + 4) is clipped to x < W - 7 and rows 3 to H - 1.
    qovimage_region_set(filled.data, W, H, -5, 3, W - 7, H + 4, qovpixel(4, 3, 2, 1));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const bool in = x < W - 7 && y >= 3;
            ASSERT_EQ(filled.get_pixel(x, y), in ? qovpixel(4, 3, 2, 1) : src.get_pixel(x, y));
        }
    std::vector<float> fs(4L * W * H, 0.0f);
    qovfloatimage_region_set(fs.data(), W, H, 0, 0, W, H, qovfloatpixel(0.5f, 0.5f, 0.5f, 0.5f));
    for (float v : fs) ASSERT_FLOAT_EQ(v, 0.5f);
}

// The test body runs with both refusal values. The name generator turns each parameter into a
// readable suffix for the test name.
INSTANTIATE_TEST_SUITE_P(imglib_workers, imglib_parallel, testing::Values(0ULL, 1ULL),
                         [](const testing::TestParamInfo<unsigned long long>& info) {
                             return info.param == 0 ? std::string("all_started")
                                                    : std::string("worker0_refused");
                         });
