/*
 * Implements the shared raster helpers: non-negative remainders, the single clipping rule behind
 * every stamp, read and rectangle, the per-axis bilinear set-up, and raster storage. Each public
 * plane function checks its arguments and clips once, only to size the work for threaded_execute.
 * Every worker then recomputes the same clip from the same arguments and writes just its share of
 * rows. A resize fills fresh storage in parallel and frees the old buffer afterwards.
 */
#include "imglib/qovcppimglib4_intlutil.hpp"

#include <cmath>
#include <cstring>

#include "foundation/qovbigalloc.hpp"

namespace qov
{
namespace imglib4
{

float mod(float a, float b)
{
    // std::fmod keeps the sign of a, so a negative remainder is moved up by b: mod(-0.25f, 1.0f)
    // gets -0.25 from fmod, then 0.75.
    float r = std::fmod(a, b);
    if (r < 0.0f) r += b;
    return r;
}

double mod(double a, double b)
{
    double r = std::fmod(a, b);
    if (r < 0.0) r += b;
    return r;
}

int mod(int a, int b)
{
    if (b == 0 || b == -1) return 0;  // no quotient, or one that overflows for INT_MIN
    // The % result also takes the sign of a: mod(-7, 3) gives -1, then 2.
    int r = a % b;
    if (r < 0) r += b;
    return r;
}

long mod(long a, long b)
{
    if (b == 0 || b == -1) return 0;
    long r = a % b;
    if (r < 0) r += b;
    return r;
}

// One axis of the stamp clip: source [o, o + S) on destination [0, D).
static void _local_clip_axis(long D, long S, long o, int* d, int* s, int* len)
{
    // Negative sizes count as empty. The overlap is [max(o, 0), min(o + S, D)). With D = 10, S = 4
    // and o = -2 that is [0, 2), so d = 0, s = 2 and len = 2.
    if (D < 0) D = 0;
    if (S < 0) S = 0;
    const long lo = (o > 0) ? o : 0;
    const long hi = (o + S < D) ? o + S : D;
    if (hi <= lo) {
        *d = *s = *len = 0;
        return;
    }
    *d = (int)lo;
    *s = (int)(lo - o);
    *len = (int)(hi - lo);
}

_intl_stamprect _intl_clip_stamp(long dstNx, long dstNy, long srcNx, long srcNy, long ox, long oy)
{
    _intl_stamprect r;
    _local_clip_axis(dstNx, srcNx, ox, &r.dx, &r.sx, &r.w);
    _local_clip_axis(dstNy, srcNy, oy, &r.dy, &r.sy, &r.h);
    // When one axis has no overlap, both sizes are zeroed, so callers can test either one and the
    // work count r.w * r.h is 0.
    if (r.w == 0 || r.h == 0) r.w = r.h = 0;
    return r;
}

// One axis of the bilinear set-up: fraction and the two clamped neighbour indices.
static void _local_bilinear_axis(float x, int N, double* f, int* i0, int* i1)
{
    // fx is the fraction past the pixel centre x0 below x. x = 2.25 gives neighbours 2 and 3 with
    // weights 0.75 and 0.25. x = -0.3 gives x0 = -1, so fx becomes 1 and both indices clamp to 0.
    // With N = 5, x = 4.3 gives fx = 0 and both indices 4.
    double fx = mod((double)x, 1.0);
    const double x0 = (double)x - fx;
    if (x0 < 0.0) fx = 1.0;  // half a pixel before the first centre: the first pixel alone
    if (x0 >= (double)(N - 1)) fx = 0.0;  // past the last centre: the last pixel alone
    int a = (int)x0;
    int b = a + 1;
    if (a < 0) a = 0;
    if (a > N - 1) a = N - 1;
    if (b > N - 1) b = N - 1;
    *f = fx;
    *i0 = a;
    *i1 = b;
}

bool _intl_bilinear_setup(float x, float y, int Nx, int Ny, _intl_bilinear* s)
{
    // The test is negated so that a NaN coordinate also returns false. The four weights are
    // products of the two axis fractions and sum to 1.
    if (!(x > -0.5 && x < Nx - 0.5 && y > -0.5 && y < Ny - 0.5)) return false;
    double fx, fy;
    _local_bilinear_axis(x, Nx, &fx, &s->i0, &s->i1);
    _local_bilinear_axis(y, Ny, &fy, &s->j0, &s->j1);
    s->w00 = (float)((1.0 - fx) * (1.0 - fy));
    s->w10 = (float)(fx * (1.0 - fy));
    s->w01 = (float)((1.0 - fx) * fy);
    s->w11 = (float)fx * (float)fy;
    return true;
}

// Worker k of n fills its share of a fresh w x h raster for a resize: the top-left overlap with
// the old oldw x oldh raster (none when old is null) is copied, the rest zeroed. Copying and
// clearing in one pass starts the workers only once.
static void _local_resize_tf(int k, int n, unsigned char* dst, int w, int h,
                             const unsigned char* old, int oldw, int oldh, int bpp)
{
    // cw x ch is the overlap of the old and new sizes. In the piece [u0, u1) of row y, columns
    // below cw are copied and the rest zeroed; rows at or beyond ch are zeroed whole. With old 3 x
    // 2, new 5 x 4 and the piece 1..5 of row 1, columns 1 and 2 are copied and columns 3 and 4
    // cleared.
    const int cw = (old == nullptr) ? 0 : (oldw < w ? oldw : w);
    const int ch = (old == nullptr) ? 0 : (oldh < h ? oldh : h);
    _intl_kernel_rows(k, n, w, h, [&](int y, int u0, int u1) {
        unsigned char* d = dst + (long)bpp * y * w;
        int zero_from = u0;
        if (y < ch && u0 < cw) {
            zero_from = (u1 < cw) ? u1 : cw;
            std::memcpy(d + (long)bpp * u0, old + (long)bpp * ((long)y * oldw + u0),
                        (size_t)bpp * (zero_from - u0));
        }
        if (zero_from < u1)
            std::memset(d + (long)bpp * zero_from, 0, (size_t)bpp * (u1 - zero_from));
    });
}

void _intl_raster_release(unsigned char** data, int* Nx, int* Ny)
{
    _intl_bigfree(*data);
    *data = nullptr;
    *Nx = *Ny = 0;
}

int _intl_raster_resize(unsigned char** data, int* Nx, int* Ny, int w, int h, int bpp, bool keep)
{
    // Sizes of 0 or less mean empty. An unchanged size returns at once, with or without keep.
    const int nw = (w > 0) ? w : 0;
    const int nh = (h > 0) ? h : 0;
    if (nw == *Nx && nh == *Ny) return qovimage_success;
    if (nw == 0 || nh == 0) {
        _intl_raster_release(data, Nx, Ny);
        return qovimage_success;
    }
    // Every failure return comes before any change, so the raster keeps its size and pixels. The
    // old buffer is freed only after the fill that reads it.
    if (!_intl_raster_fits(nw, nh, bpp)) return qovimage_failure;
    unsigned char* fresh = static_cast<unsigned char*>(_intl_bigalloc((size_t)nw * nh * bpp));
    if (fresh == nullptr) return qovimage_failure;
    if (keep)
        threaded_execute(_local_resize_tf, (long)nw * nh, fresh, nw, nh,
                         (const unsigned char*)*data, *Nx, *Ny, bpp);
    _intl_bigfree(*data);
    *data = fresh;
    *Nx = nw;
    *Ny = nh;
    return qovimage_success;
}

void qovimage_plane_copy_tf(int k, int n, unsigned char* dst, int dstchan, int dstnchan, int dstNx,
                            int dstNy, const unsigned char* src, int srcchan, int srcnchan,
                            int srcNx, int srcNy, int x0, int y0)
{
    const _intl_stamprect r = _intl_clip_read(dstNx, dstNy, srcNx, srcNy, x0, y0);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        unsigned char* d = dst + dstchan + (long)dstnchan * ((long)(r.dy + v) * dstNx + r.dx);
        const unsigned char* s = src + srcchan + (long)srcnchan * ((long)(r.sy + v) * srcNx + r.sx);
        // Single-channel rows are contiguous, so a plain byte loop does; otherwise every nchan-th
        // byte is copied.
        if (dstnchan == 1 && srcnchan == 1) {
            for (int u = u0; u < u1; u++) d[u] = s[u];
            return;
        }
        for (int u = u0; u < u1; u++) d[(long)dstnchan * u] = s[(long)srcnchan * u];
    });
}

void qovimage_plane_copy(unsigned char* dst, int dstchan, int dstnchan, int dstNx, int dstNy,
                         const unsigned char* src, int srcchan, int srcnchan, int srcNx, int srcNy,
                         int x0, int y0)
{
    if (dst == nullptr || src == nullptr) return;
    if (dstchan < 0 || dstchan >= dstnchan || srcchan < 0 || srcchan >= srcnchan) return;
    const _intl_stamprect r = _intl_clip_read(dstNx, dstNy, srcNx, srcNy, x0, y0);
    imglib4::threaded_execute(qovimage_plane_copy_tf, (long)r.w * r.h, dst, dstchan, dstnchan,
                              dstNx, dstNy, src, srcchan, srcnchan, srcNx, srcNy, x0, y0);
}

void qovimage_planeregion_set_tf(int k, int n, unsigned char* buf, int nchan, int Nx, int Ny,
                                 int chan, int x0, int y0, int x1, int y1, unsigned char v)
{
    const _intl_stamprect r = _intl_clip_rect(Nx, Ny, x0, y0, x1, y1);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int row, int u0, int u1) {
        unsigned char* d = buf + chan + (long)nchan * ((long)(r.dy + row) * Nx + r.dx);
        if (nchan == 1) {
            for (int u = u0; u < u1; u++) d[u] = v;
            return;
        }
        for (int u = u0; u < u1; u++) d[(long)nchan * u] = v;
    });
}

void qovimage_planeregion_set(unsigned char* buf, int nchan, int Nx, int Ny, int chan, int x0,
                              int y0, int x1, int y1, unsigned char v)
{
    if (buf == nullptr || chan < 0 || chan >= nchan) return;
    const _intl_stamprect r = _intl_clip_rect(Nx, Ny, x0, y0, x1, y1);
    imglib4::threaded_execute(qovimage_planeregion_set_tf, (long)r.w * r.h, buf, nchan, Nx, Ny,
                              chan, x0, y0, x1, y1, v);
}

}  // namespace imglib4
}  // namespace qov
