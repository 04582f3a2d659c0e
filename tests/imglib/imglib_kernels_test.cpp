// The raster parallel-for, the share and clip helpers every kernel relies on, mod, and the plane
// and region kernels on raw rasters.

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "imglib/qovcppimglib4_intlutil.hpp"
#include "imglib/qovcppimglib4_regionkernels.hpp"
#include "tests/imglib/imglib_testutil.hpp"

using namespace qov;
using namespace qov::imglib4;

namespace
{

// Records every call the kernel receives: worker index, worker count and thread. Workers append
// concurrently, so each push happens under the mutex, and the three vectors stay parallel: entry i
// of each comes from the same call.
struct callrecord
{
    std::mutex lock;
    std::vector<int> ks;
    std::vector<int> ns;
    std::vector<std::thread::id> threads;
};

// Matches the (k, n, extra argument) form threaded_execute calls its kernel with. It takes the
// lock for the whole call so that the three appends of one call stay together.
void recording_kernel(int k, int n, callrecord* rec)
{
    std::lock_guard<std::mutex> g(rec->lock);
    rec->ks.push_back(k);
    rec->ns.push_back(n);
    rec->threads.push_back(std::this_thread::get_id());
}

// Adds 1 to every element of its share, so a share run twice or skipped shows.
void marking_kernel(int k, int n, int* marks, long N)
{
    // Each call marks only its half-open share [a, b) of N. If the shares tile 0..N exactly, every
    // element ends at 1; an overlap gives 2 and a gap gives 0.
    long a, b;
    _intl_kernel_share(k, n, N, &a, &b);
    for (long i = a; i < b; i++) marks[i]++;
}

// hardware_concurrency may report 0 when the count is unknown, so the floor of 1 keeps at least
// one worker. The result is then capped at qovimage_maxthreads.
int expected_workers()
{
    int n = (int)std::thread::hardware_concurrency();
    if (n < 1) n = 1;
    return n > qovimage_maxthreads ? qovimage_maxthreads : n;
}

}  // namespace

// 4999 is one below the 5000-element threshold. The kernel must run once, as worker 0 of 1, on the
// calling thread itself.
TEST(imglib_threaded_execute, below_threshold_runs_once_on_calling_thread)
{
    callrecord rec;
    EXPECT_EQ(imglib4::threaded_execute(recording_kernel, 4999L, &rec), qovimage_success);
    ASSERT_EQ(rec.ks.size(), 1u);
    EXPECT_EQ(rec.ks[0], 0);
    EXPECT_EQ(rec.ns[0], 1);
    EXPECT_EQ(rec.threads[0], std::this_thread::get_id());
}

// At 5000 the work goes to expected_workers() threads. Each call sees the same n and a distinct k
// in [0, n), and none of them runs on the calling thread.
TEST(imglib_threaded_execute, from_threshold_one_worker_per_processor_all_joined)
{
    callrecord rec;
    EXPECT_EQ(imglib4::threaded_execute(recording_kernel, 5000L, &rec), qovimage_success);
    const int n = expected_workers();
    ASSERT_EQ((int)rec.ks.size(), n);  // every worker ran before the call returned
    // Counts the calls per worker index; the count for every index must be exactly 1, so no index
    // is missing or repeated.
    std::vector<int> seen(n, 0);
    for (size_t i = 0; i < rec.ks.size(); i++) {
        EXPECT_EQ(rec.ns[i], n);
        ASSERT_GE(rec.ks[i], 0);
        ASSERT_LT(rec.ks[i], n);
        seen[rec.ks[i]]++;
        EXPECT_NE(rec.threads[i], std::this_thread::get_id());
    }
    for (int k = 0; k < n; k++) EXPECT_EQ(seen[k], 1) << "worker " << k;
}

// Mask 1 is the value the parallel tests call worker0_refused, and ~0 sets every bit. With any
// mask, each element must still be marked exactly once, so a refused share is neither lost nor run
// twice. N = 12347 does not divide evenly among the workers.
TEST(imglib_threaded_execute, refused_worker_share_runs_on_calling_thread)
{
    const long N = 12347;
    for (unsigned long long mask : {1ULL, 2ULL, ~0ULL}) {
        imglibtest::refuse_workers_guard guard(mask);
        std::vector<int> marks(N, 0);
        EXPECT_EQ(imglib4::threaded_execute(marking_kernel, N, marks.data(), N), qovimage_success);
        for (long i = 0; i < N; i++) ASSERT_EQ(marks[i], 1) << "mask " << mask << " element " << i;
    }
}

TEST(imglib_share, shares_are_contiguous_and_last_takes_remainder)
{
    struct
    {
        int n;
        long total;
    } cases[] = {{1, 7}, {2, 5000}, {3, 10}, {8, 10001}, {20, 5000}, {20, 19}, {7, 0}};
    for (const auto& c : cases) {
        long next = 0;
        // Each share except the last is q = total / n long; the last is total - q * (n - 1).
        const long q = c.total / c.n;
        for (int k = 0; k < c.n; k++) {
            long a, b;
            _intl_kernel_share(k, c.n, c.total, &a, &b);
            EXPECT_EQ(a, next) << "n " << c.n << " total " << c.total << " k " << k;
            EXPECT_EQ(b - a, k == c.n - 1 ? c.total - q * k : q);
            // Chaining each share's end into the next share's expected start proves that the
            // shares are contiguous.
            next = b;
        }
        EXPECT_EQ(next, c.total);
    }
    // Worked case: 10001 / 8 = 1250, so the last share is 10001 - 1250 * 7 = 1251.
    long a, b;
    _intl_kernel_share(7, 8, 10001, &a, &b);
    EXPECT_EQ(b - a, 1251);
}

// _intl_kernel_rows hands each worker pieces of rows as (row v, columns [u0, u1)). The 37 x 23 =
// 851 pixels do not divide into whole rows for most n here, so pieces start and end mid-row, and
// every pixel must be visited exactly once.
TEST(imglib_share, row_pieces_cover_region_once)
{
    const int w = 37, h = 23;
    for (int n : {1, 2, 3, 5, 20}) {
        std::vector<int> marks(w * h, 0);
        for (int k = 0; k < n; k++) {
            _intl_kernel_rows(k, n, w, h, [&](int v, int u0, int u1) {
                ASSERT_GE(v, 0);
                ASSERT_LT(v, h);
                ASSERT_LE(0, u0);
                ASSERT_LT(u0, u1);
                ASSERT_LE(u1, w);
                for (int u = u0; u < u1; u++) marks[u + v * w]++;
            });
        }
        for (int i = 0; i < w * h; i++) ASSERT_EQ(marks[i], 1) << "n " << n << " pixel " << i;
    }
}

// The result lies in [0, b) even for a negative a, where C's % would give mod(-1, 3) = -1 rather
// than 2. A zero b yields 0 instead of dividing by zero.
TEST(imglib_mod, remainder_in_zero_to_b)
{
    EXPECT_EQ(mod(-1, 3), 2);
    EXPECT_EQ(mod(5, 3), 2);
    EXPECT_EQ(mod(-3, 3), 0);
    EXPECT_EQ(mod(-7L, 4L), 1L);
    EXPECT_EQ(mod(9L, 4L), 1L);
    EXPECT_EQ(mod(4, 0), 0);
    EXPECT_FLOAT_EQ(mod(-0.25f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(mod(2.5f, 1.0f), 0.5f);
    EXPECT_DOUBLE_EQ(mod(-1.5, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(mod(3.0, 1.0), 0.0);
}

// The fields compared are the stamp's start in the destination (dx, dy), its start in the source
// (sx, sy) and the overlap size (w, h). Worked case: a 5 x 4 source at (-2, -3) starts at source
// (2, 3) and keeps 5 - 2 = 3 columns and 4 - 3 = 1 row.
TEST(imglib_clip, stamp_is_cut_to_destination_on_every_side)
{
    struct
    {
        long dNx, dNy, sNx, sNy, ox, oy;
        _intl_stamprect want;
    } cases[] = {
        {10, 8, 3, 2, 4, 5, {4, 5, 0, 0, 3, 2}},    // inside
        {10, 8, 5, 4, 8, 6, {8, 6, 0, 0, 2, 2}},    // over the right and bottom edges
        {10, 8, 5, 4, -2, -3, {0, 0, 2, 3, 3, 1}},  // over the left and top edges
        {3, 3, 9, 9, -4, -4, {0, 0, 4, 4, 3, 3}},   // covers the destination
        {10, 8, 5, 4, 10, 0, {0, 0, 0, 0, 0, 0}},   // just right of it
        {10, 8, 5, 4, -5, 0, {0, 0, 0, 0, 0, 0}},   // just left of it
        {10, 8, 5, 4, 0, 8, {0, 0, 0, 0, 0, 0}},    // just below it
        {10, 8, 0, 4, 1, 1, {0, 0, 0, 0, 0, 0}},    // empty source
        {0, 0, 5, 4, 0, 0, {0, 0, 0, 0, 0, 0}},     // empty destination
    };
    for (const auto& c : cases) {
        const _intl_stamprect r = _intl_clip_stamp(c.dNx, c.dNy, c.sNx, c.sNy, c.ox, c.oy);
        SCOPED_TRACE(testing::Message() << "origin " << c.ox << "," << c.oy);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
        // With nothing to copy, only the zero size is checked; the position fields are not.
        if (c.want.w == 0) continue;
        EXPECT_EQ(r.dx, c.want.dx);
        EXPECT_EQ(r.dy, c.want.dy);
        EXPECT_EQ(r.sx, c.want.sx);
        EXPECT_EQ(r.sy, c.want.sy);
    }
}

// The origin is read from the source: destination (x, y) takes source (x + 1, y + 1). The
// destination is wider and taller than what remains of the source, so its outer part keeps 0xEE.
TEST(imglib_plane_kernels, plane_copy_moves_one_channel_clipped)
{
    // Channel 2 of a 4-channel 5 x 3 raster from (1, 1) into channel 0 of a 1-channel 6 x 4.
    std::vector<unsigned char> src(4 * 5 * 3);
    // All 60 bytes are distinct and nonzero, so reading from a wrong channel or pixel shows up.
    for (size_t i = 0; i < src.size(); i++) src[i] = (unsigned char)(i + 1);
    std::vector<unsigned char> dst(6 * 4, 0xEE);
    qovimage_plane_copy(dst.data(), 0, 1, 6, 4, src.data(), 2, 4, 5, 3, 1, 1);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) {
            const bool inside = x + 1 < 5 && y + 1 < 3;
            const unsigned char want = inside ? src[2 + 4 * ((x + 1) + (y + 1) * 5)] : 0xEE;
            EXPECT_EQ(dst[x + 6 * y], want) << x << "," << y;
        }
    // Negative origin: the destination part above and left of the source stays.
    std::vector<unsigned char> dst2(3 * 3, 0xEE);
    // Here destination (x, y) reads source (x - 1, y - 2), from channel 3. Only x >= 1 and y >= 2
    // fall inside the source.
    qovimage_plane_copy(dst2.data(), 0, 1, 3, 3, src.data(), 3, 4, 5, 3, -1, -2);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) {
            const bool inside = x >= 1 && y >= 2;
            const unsigned char want = inside ? src[3 + 4 * ((x - 1) + (y - 2) * 5)] : 0xEE;
            EXPECT_EQ(dst2[x + 3 * y], want) << x << "," << y;
        }
    // A null source, or a channel index past the channel count, leaves the destination alone.
    const std::vector<unsigned char> kept = dst2;
    qovimage_plane_copy(dst2.data(), 0, 1, 3, 3, nullptr, 0, 1, 3, 3, 0, 0);
    // Channel 4 of a 4-channel source is one past the last channel.
    qovimage_plane_copy(dst2.data(), 0, 1, 3, 3, src.data(), 4, 4, 5, 3, 0, 0);
    EXPECT_EQ(dst2, kept);
}

TEST(imglib_plane_kernels, planeregion_set_touches_one_channel_inside_only)
{
    std::vector<unsigned char> buf(4 * 3 * 3, 7);
    // The region [-1, 2) x [-1, 5) is half-open and is clipped to x in [0, 2) over all 3 rows.
    // Only channel 1 changes; the other channels keep 7.
    qovimage_planeregion_set(buf.data(), 4, 3, 3, 1, -1, -1, 2, 5, 200);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            for (int c = 0; c < 4; c++) {
                const unsigned char want = (c == 1 && x < 2) ? 200 : 7;
                EXPECT_EQ(buf[c + 4 * (x + 3 * y)], want) << x << "," << y << " c" << c;
            }
    // x0 = 2 lies past x1 = 1, so the region is empty.
    qovimage_planeregion_set(buf.data(), 4, 3, 3, 1, 2, 2, 1, 1, 9);  // inverted: nothing
    EXPECT_EQ(buf[1 + 4 * (2 + 3 * 2)], 7);
}

TEST(imglib_region_kernels, byte_copy_reads_at_offset_and_set_clips)
{
    const int sNx = 5, sNy = 4;
    std::vector<unsigned char> src(4 * sNx * sNy);
    // The largest value, 3 * 79 + 1 = 238, stays below 256, so all 80 bytes are distinct.
    for (size_t i = 0; i < src.size(); i++) src[i] = (unsigned char)(3 * i + 1);
    struct
    {
        int x0, y0;
    } origins[] = {{0, 0}, {2, 1}, {-1, -2}, {4, 3}, {5, 0}};
    for (const auto& o : origins) {
        std::vector<unsigned char> dst(4 * 3 * 3, 0xAB);
        // In the byte copy, destination (u, v) reads source (u + x0, v + y0); pixels that fall
        // outside the source keep 0xAB.
        qovimage_region_copy(dst.data(), 3, 3, src.data(), sNx, sNy, o.x0, o.y0);
        for (int v = 0; v < 3; v++)
            for (int u = 0; u < 3; u++) {
                const int sx = u + o.x0, sy = v + o.y0;
                const bool inside = sx >= 0 && sy >= 0 && sx < sNx && sy < sNy;
                for (int c = 0; c < 4; c++) {
                    const unsigned char want = inside ? src[c + 4 * (sx + sy * sNx)] : 0xAB;
                    ASSERT_EQ(dst[c + 4 * (u + 3 * v)], want)
                        << "origin " << o.x0 << "," << o.y0 << " at " << u << "," << v;
                }
            }
    }
    std::vector<unsigned char> buf(4 * 4 * 2, 0);
    // The rectangle [2, 9) x [-3, 1) is clipped to x in [2, 4) on row 0 only. Channels 0 and 3 of
    // every pixel show whether the pixel was written.
    qovimage_region_set(buf.data(), 4, 2, 2, -3, 9, 1, qovpixel(1, 2, 3, 4));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) {
            const bool in = x >= 2 && y < 1;
            EXPECT_EQ(buf[4 * (x + 4 * y)], in ? 1 : 0);
            EXPECT_EQ(buf[3 + 4 * (x + 4 * y)], in ? 4 : 0);
        }
}

TEST(imglib_region_kernels, float_copies_write_at_offset_and_convert)
{
    // Bytes to floats placed at (1, 1) of a 3 x 3 float raster.
    const unsigned char src[4 * 2 * 2] = {0,   51,  102, 255, 1, 2, 3, 4,
                                          254, 128, 127, 0,   9, 8, 7, 6};
    std::vector<float> f(4 * 3 * 3, -1.0f);
    // Unlike the byte region copy, this origin says where the source lands: float (x, y) holds
    // byte (x - 1, y - 1) / 255.
    qovfloatimage_region_castcopy(f.data(), 3, 3, src, 2, 2, 1, 1);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            for (int c = 0; c < 4; c++) {
                const bool in = x >= 1 && y >= 1;
                const float want = in ? src[c + 4 * ((x - 1) + 2 * (y - 1))] / 255.0f : -1.0f;
                EXPECT_FLOAT_EQ(f[c + 4 * (x + 3 * y)], want);
            }
    // And back from (1, 1): every byte survives the round trip.
    std::vector<float> g(4 * 2 * 2);
    // An origin of (-1, -1) places f so that g(0, 0) = f(1, 1), which undoes the placement at (1,
    // 1).
    qovfloatimage_region_copy(g.data(), 2, 2, f.data(), 3, 3, -1, -1);
    std::vector<unsigned char> back(4 * 2 * 2, 0);
    qovfloatimage_region_castcopy(back.data(), 2, 2, g.data(), 2, 2, 0, 0);
    for (int i = 0; i < 16; i++) EXPECT_EQ(back[i], src[i]) << i;

    // Floats to bytes clamp, NaN included.
    const float odd[4] = {1.5f, -0.2f, 0.5f, std::nanf("")};
    unsigned char px[4] = {9, 9, 9, 9};
    qovfloatimage_region_castcopy(px, 1, 1, odd, 1, 1, 0, 0);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 127);
    EXPECT_EQ(px[3], 0);

    std::vector<float> h(4 * 2 * 2, 0.0f);
    // The rectangle [1, 5) x [-1, 1) is clipped to the single pixel (1, 0), which is float index
    // 4, so pixels 0 and 3 stay 0.
    qovfloatimage_region_set(h.data(), 2, 2, 1, -1, 5, 1, qovfloatpixel(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(h[4 * 1 + 3], 0.4f);
    EXPECT_FLOAT_EQ(h[4 * 0 + 3], 0.0f);
    EXPECT_FLOAT_EQ(h[4 * 3 + 3], 0.0f);
}
