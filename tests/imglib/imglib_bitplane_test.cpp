// qovbitplane: storage and copies, pixel access, sampling, resampling and stamping.

#include "imglib/qovcppimglib4_qovbitplane.hpp"
#include "tests/imglib/imglib_testutil.hpp"

using namespace qov;
using imglibtest::random_plane;

namespace
{

// Writes the listed bytes in row order from index 0. Bytes not listed keep the zero fill from
// resize, which is how the empty lists below get a zeroed plane.
qovbitplane plane_of(int w, int h, std::initializer_list<int> bytes)
{
    qovbitplane p;
    EXPECT_EQ(p.resize(w, h), qovimage_success);
    long i = 0;
    for (int b : bytes) p.data[i++] = (unsigned char)b;
    return p;
}

}  // namespace

TEST(imglib_bitplane, resize_keeps_top_left_overlap_and_zero_fills)
{
    qovbitplane p = plane_of(2, 2, {1, 2, 3, 4});
    // Rows are {1,2} and {3,4}. Keeping one row of three gives 1, 2 and a new zero.
    EXPECT_EQ(p.resize(3, 1), qovimage_success);
    EXPECT_EQ(imglibtest::bytes_of(p), (std::vector<unsigned char>{1, 2, 0}));
    // The first resize already dropped 3 and 4, so growing back to 2 x 3 keeps only 1 and 2 and
    // zero-fills the rest.
    EXPECT_EQ(p.resize(2, 3), qovimage_success);
    EXPECT_EQ(imglibtest::bytes_of(p), (std::vector<unsigned char>{1, 2, 0, 0, 0, 0}));

    qovbitplane q = plane_of(4, 4, {});
    q.setall(9);
    unsigned char* before = q.data;
    // Resizing to the current size keeps the same storage and bytes.
    EXPECT_EQ(q.resize(4, 4), qovimage_success);
    EXPECT_EQ(q.data, before);
    EXPECT_EQ(q.get(3, 3), 9);
    // One zero side empties both sides and frees the storage.
    EXPECT_EQ(q.resize(5, 0), qovimage_success);
    EXPECT_EQ(q.Nx, 0);
    EXPECT_EQ(q.Ny, 0);
    EXPECT_EQ(q.data, nullptr);
}

TEST(imglib_bitplane, resize_past_index_range_fails_unchanged)
{
    qovbitplane p = plane_of(2, 1, {5, 6});
    unsigned char* before = p.data;
    // 65536 x 32768 bytes is one more than the largest int, so resize must refuse and leave sides,
    // storage and bytes as they were.
    EXPECT_EQ(p.resize(65536, 32768), qovimage_failure);  // exactly 2^31 bytes
    EXPECT_EQ(p.Nx, 2);
    EXPECT_EQ(p.Ny, 1);
    EXPECT_EQ(p.data, before);
    EXPECT_EQ(p.get(1, 0), 6);
}

TEST(imglib_bitplane, views_copies_and_moves)
{
    qovbitplane a = plane_of(3, 2, {1, 2, 3, 4, 5, 6});
    qovbitplane b(a);
    EXPECT_NE(b.data, a.data);
    EXPECT_EQ(imglibtest::bytes_of(b), imglibtest::bytes_of(a));
    // Resizing the copy must not touch a, which shows the copy owns its own bytes.
    b.resize(5, 5);
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(b.width, 5);
    // width and Nx share one address, so they cannot disagree.
    EXPECT_EQ(&b.width, &b.Nx);

    qovbitplane c;
    c = a;
    c.set(0, 0, 99);
    EXPECT_EQ(a.get(0, 0), 1);
    c = c;  // self-assignment keeps the bytes
    EXPECT_EQ(c.get(0, 0), 99);

    unsigned char* storage = a.data;
    // A move hands over the storage without copying and leaves the source empty, with null data
    // and zero sides.
    qovbitplane d(std::move(a));
    EXPECT_EQ(d.data, storage);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.width, 0);
    c = std::move(d);
    EXPECT_EQ(c.data, storage);
    EXPECT_EQ(c.width, 3);
    EXPECT_EQ(d.Nx, 0);
    EXPECT_EQ(d.data, nullptr);
}

TEST(imglib_bitplane, pixel_access_checks_bounds)
{
    qovbitplane p = plane_of(2, 2, {10, 20, 30, 40});
    // Reads outside the plane give 0 rather than failing. Writes outside return failure and change
    // nothing.
    EXPECT_EQ(p.get(-1, 0), 0);
    EXPECT_EQ(p.get(0, 2), 0);
    EXPECT_EQ(p.get(1, 1), 40);
    EXPECT_EQ(p.set(2, 0, 9), qovimage_failure);
    EXPECT_EQ(p.set(0, -1, 9), qovimage_failure);
    EXPECT_EQ(imglibtest::bytes_of(p), (std::vector<unsigned char>{10, 20, 30, 40}));
    EXPECT_EQ(p(1, 0), 20);
    EXPECT_EQ(p.at(0, 1), 30);
    EXPECT_FLOAT_EQ(p.getf(1, 1), 40 / 255.0f);
    EXPECT_FLOAT_EQ(p.getf(5, 5), 0.0f);

    struct
    {
        float f;
        int want;
    } cases[] = {{1.5f, 255}, {-1.0f, 0}, {0.999f, 254}, {1.0f, 255}, {0.5f, 127}, {0.0f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(p.setf(0, 0, c.f), qovimage_success);
        EXPECT_EQ(p.get(0, 0), c.want) << c.f;
    }
    EXPECT_EQ(p.setf(0, 2, 0.5f), qovimage_failure);
    // Every byte survives getf then setf.
    for (int b = 0; b < 256; b++) {
        // Because setf rounds down, a float product landing just below b would give b - 1. The
        // loop pins that every one of the 256 bytes comes back.
        p.set(1, 1, (unsigned char)b);
        p.setf(0, 0, p.getf(1, 1));
        ASSERT_EQ(p.get(0, 0), b);
    }
}

TEST(imglib_bitplane, interpolate_domain_and_edge_rules)
{
    // The domain reaches just short of half a pixel past each edge. Inside that margin the edge
    // column's value holds, so -0.49 gives 0 and 1.49 gives 1. At -0.5, 1.5 or y 0.5, the result
    // is 0.
    const qovbitplane p = plane_of(2, 1, {0, 255});
    struct
    {
        float x, y, want;
    } cases[] = {
        {0.5f, 0.0f, 0.5f},   {0.25f, 0.0f, 0.25f}, {-0.49f, 0.0f, 0.0f}, {1.2f, 0.0f, 1.0f},
        {1.49f, 0.0f, 1.0f},  {-0.5f, 0.0f, 0.0f},  {1.5f, 0.0f, 0.0f},   {0.5f, 0.49f, 0.5f},
        {0.5f, -0.49f, 0.5f}, {0.5f, 0.5f, 0.0f},   {0.5f, -0.5f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(p.interpolate(c.x, c.y), c.want, 1e-6) << c.x << "," << c.y;

    // The first column's value from half a pixel before its centre.
    const qovbitplane q = plane_of(2, 1, {255, 0});
    // p's first column is 0 and cannot tell clamping from falling off. Here 255 at -0.3 gives 1,
    // so the edge value is clamped.
    EXPECT_NEAR(q.interpolate(-0.3f, 0.0f), 1.0f, 1e-6);

    // Two dimensions: the bilinear blend of the four neighbours.
    const qovbitplane r = plane_of(3, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80});
    const float x = 1.25f, y = 0.75f;
    // want blends rows 1 and 2, giving 65/255, and is checked at y 1.75. At y 0.75 the blend uses
    // rows 0 and 1: 0.1875*10 + 0.0625*20 + 0.5625*40 + 0.1875*50 = 35, so 35/255.
    const float want = ((1 - 0.25f) * (1 - 0.75f) * 40 + 0.25f * (1 - 0.75f) * 50 +
                        (1 - 0.25f) * 0.75f * 70 + 0.25f * 0.75f * 80) /
                       255.0f;
    // At (1.25, 0.75) the neighbours are columns 1, 2 and rows 0, 1.
    const float want_rows01 = ((1 - 0.25f) * (1 - 0.75f) * 10 + 0.25f * (1 - 0.75f) * 20 +
                               (1 - 0.25f) * 0.75f * 40 + 0.25f * 0.75f * 50) /
                              255.0f;
    EXPECT_NEAR(r.interpolate(x, y), want_rows01, 1e-6);
    EXPECT_NEAR(r.interpolate(x, y + 1.0f), want, 1e-6);
    // An empty plane interpolates to 0 everywhere.
    EXPECT_FLOAT_EQ(qovbitplane().interpolate(0.0f, 0.0f), 0.0f);
}

TEST(imglib_bitplane, rescale_is_corner_aligned_and_rounds_down)
{
    const qovbitplane p = plane_of(2, 2, {0, 255, 0, 255});
    // Corner-aligned, the middle of three columns falls halfway between the two source columns.
    // Rounded down to column 0, it gives 0, not a blend.
    const qovbitplane r = p.rescale(3, 2);
    ASSERT_EQ(r.Nx, 3);
    ASSERT_EQ(r.Ny, 2);
    EXPECT_EQ(imglibtest::bytes_of(r), (std::vector<unsigned char>{0, 0, 255, 0, 0, 255}));

    // Non-square up and down against the per-pixel definition (interpolate then setf).
    const qovbitplane src = random_plane(7, 4, 11);
    struct
    {
        int w, h;
    } sizes[] = {{13, 9}, {3, 2}, {7, 4}, {1, 5}, {6, 1}, {1, 1}};
    for (const auto& s : sizes) {
        const qovbitplane got = src.rescale(s.w, s.h);
        ASSERT_EQ(got.Nx, s.w);
        ASSERT_EQ(got.Ny, s.h);
        qovbitplane want;
        want.resize(s.w, s.h);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) {
                // The source positions are whole numbers, so interpolate yields byte / 255 and
                // setf must restore that byte exactly.
                const int sx = imglibtest::rescale_source(7, s.w, x);
                const int sy = imglibtest::rescale_source(4, s.h, y);
                want.setf(x, y, src.interpolate((float)sx, (float)sy));
                // Whole positions take the source byte unchanged.
                ASSERT_EQ(want.get(x, y), src.get(sx, sy));
            }
        EXPECT_EQ(imglibtest::bytes_of(got), imglibtest::bytes_of(want)) << s.w << "x" << s.h;
    }
    // A side of 1 samples column or row 0.
    const qovbitplane col = src.rescale(1, 4);
    for (int y = 0; y < 4; y++) EXPECT_EQ(col.get(0, y), src.get(0, y));

    // A zero side gives an empty plane. Rescaling an empty plane still gives the requested size,
    // filled with zeros.
    EXPECT_EQ(src.rescale(0, 5).data, nullptr);
    const qovbitplane fromempty = qovbitplane().rescale(2, 2);
    EXPECT_EQ(imglibtest::bytes_of(fromempty), (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST(imglib_bitplane, subimage_clips_on_every_side)
{
    const qovbitplane p = plane_of(2, 2, {1, 2, 3, 4});
    // x1 and y1 are exclusive. The result is x1 - x0 by y1 - y0, with zeros where the source is
    // missing. At (-1,-1)..(1,1), only source pixel 1 lands, in the bottom-right corner. A
    // reversed x range gives 0 x 0 even though y1 > y0.
    struct
    {
        int x0, y0, x1, y1;
        int w, h;
        std::vector<unsigned char> want;
    } cases[] = {
        {1, 1, 3, 3, 2, 2, {4, 0, 0, 0}},  {-1, -1, 1, 1, 2, 2, {0, 0, 0, 1}},
        {-1, 0, 3, 1, 4, 1, {0, 1, 2, 0}}, {0, 0, 2, 2, 2, 2, {1, 2, 3, 4}},
        {5, 5, 6, 7, 1, 2, {0, 0}},        {1, 1, 0, 3, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const qovbitplane s = p.subimage(c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(s.Nx, c.w);
        ASSERT_EQ(s.Ny, c.h);
        EXPECT_EQ(imglibtest::bytes_of(s), c.want) << c.x0 << "," << c.y0;
    }
}

TEST(imglib_bitplane, transforms_follow_destination_formulas_on_non_square)
{
    using namespace imglibtest;
    // Unequal sides catch a transform that swaps the width and height wrongly.
    const int Nx = 5, Ny = 3;
    const qovbitplane src = random_plane(Nx, Ny, 3);
    const transform kinds[] = {t_transpose, t_rotcw, t_rotccw, t_flipx, t_flipy};
    for (transform t : kinds) {
        qovbitplane got;
        switch (t) {
        case t_transpose: got = src.transpose(); break;
        case t_rotcw: got = src.rotcw(); break;
        case t_rotccw: got = src.rotccw(); break;
        case t_flipx: got = src.flipx(); break;
        case t_flipy: got = src.flipy(); break;
        }
        ASSERT_EQ(got.Nx, transform_turns(t) ? Ny : Nx) << t;
        ASSERT_EQ(got.Ny, transform_turns(t) ? Nx : Ny) << t;
        for (int y = 0; y < Ny; y++)
            for (int x = 0; x < Nx; x++) {
                int dx = -1, dy = -1;
                transform_dest(t, Nx, Ny, x, y, &dx, &dy);
                ASSERT_EQ(got.get(dx, dy), src.get(x, y))
                    << "transform " << t << " " << x << "," << y;
            }
    }
    // With row 0 on top a clockwise turn takes the top-left pixel to the top-right corner.
    qovbitplane one = plane_of(3, 2, {9, 0, 0, 0, 0, 0});
    // The 3 x 2 plane turns into 2 x 3. Clockwise, the top-left pixel lands at the top right
    // (1,0); counter-clockwise, it lands at the bottom left (0,2).
    EXPECT_EQ(one.rotcw().get(1, 0), 9);
    EXPECT_EQ(one.rotccw().get(0, 2), 9);
    EXPECT_EQ(qovbitplane().flipx().data, nullptr);
}

TEST(imglib_bitplane, apply_bitplane_keeps_larger_byte_and_clips)
{
    qovbitplane dst = plane_of(2, 1, {50, 50});
    const qovbitplane stamp = plane_of(2, 1, {200, 10});
    // The stamp's 200 lands on dst (1,0) and beats 50. Its 10 falls at x 2, off the plane, and is
    // clipped. dst (0,0) keeps 50.
    EXPECT_EQ(dst.apply_bitplane(1, 0, &stamp), qovimage_success);
    EXPECT_EQ(imglibtest::bytes_of(dst), (std::vector<unsigned char>{50, 200}));
    EXPECT_EQ(dst.apply_bitplane(0, 0, nullptr), qovimage_failure);

    // Every placement around a 6 x 4 plane against a checked per-pixel loop.
    const qovbitplane base = random_plane(6, 4, 21);
    const qovbitplane src = random_plane(3, 3, 22);
    // The offsets run from the 3 x 3 stamp lying wholly off each side, through partial overlaps,
    // to lying fully inside.
    for (int y0 = -4; y0 <= 5; y0++)
        for (int x0 = -4; x0 <= 7; x0++) {
            qovbitplane got = base;
            EXPECT_EQ(got.apply_bitplane(x0, y0, &src), qovimage_success);
            qovbitplane want = base;
            for (int v = 0; v < 3; v++)
                for (int u = 0; u < 3; u++) {
                    const int x = x0 + u, y = y0 + v;
                    if (x < 0 || y < 0 || x >= 6 || y >= 4) continue;
                    if (src.get(u, v) > want.get(x, y)) want.set(x, y, src.get(u, v));
                }
            ASSERT_EQ(imglibtest::bytes_of(got), imglibtest::bytes_of(want)) << x0 << "," << y0;
        }
}

TEST(imglib_bitplane, setall_and_clear)
{
    qovbitplane p = plane_of(3, 2, {});
    p.setall(77);
    EXPECT_EQ(imglibtest::bytes_of(p), std::vector<unsigned char>(6, 77));
    p.clear();
    EXPECT_EQ(imglibtest::bytes_of(p), std::vector<unsigned char>(6, 0));
    // Filling an empty plane must not touch any memory.
    qovbitplane().setall(3);  // empty: nothing to do
}
