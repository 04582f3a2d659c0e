#ifndef QOVCPPIMGLIB4_INTLUTIL_HPP
#define QOVCPPIMGLIB4_INTLUTIL_HPP

// Helpers shared by the raster classes: the remainder function, the one clipping rule for every
// stamp and region, the bilinear sample set-up, and the two single-channel plane kernels.

#include <cstring>

#include "imglib/qovcppimglib4_threadedexecute.hpp"

namespace qov
{
namespace imglib4
{

// Remainder of a / b brought into [0, b) for positive b. The integer forms give 0 for b = 0.
float mod(float a, float b);
double mod(double a, double b);
int mod(int a, int b);
long mod(long a, long b);

// One channel value as a byte: 255 * f in double, toward zero, clamped (NaN gives 0).
inline unsigned char _intl_float_to_byte(double f)
{
    const double v = 255.0 * f;
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return (unsigned char)v;
}

// True when an Nx x Ny raster of bpp bytes a pixel stays below 2^31 bytes, the most that 32-bit
// pixel offsets can address.
inline bool _intl_raster_fits(int Nx, int Ny, int bpp)
{
    return (long long)Nx * Ny * bpp < (1LL << 31);
}

// Storage of the raster classes: Nx x Ny pixels of bpp bytes (1 for a plane, 4 for an image)
// owned through *data. The bytes come from _intl_bigalloc (large rasters on huge pages) and go
// back only through these two functions, never through delete. Release empties the raster.
// Resize gives it w x h pixels (a side of 0 or less empties it): with `keep`, the top-left
// overlap of the old pixels survives and the rest is zeroed; without, the new bytes are left for
// a kernel that overwrites them all. A size equal to the current one changes nothing. -1 with
// the raster unchanged when the bytes cannot be had or would reach 2^31.
void _intl_raster_release(unsigned char** data, int* Nx, int* Ny);
int _intl_raster_resize(unsigned char** data, int* Nx, int* Ny, int w, int h, int bpp, bool keep);

// Overlap of a source raster placed with its (0, 0) at (ox, oy) on a destination raster: w x h
// pixels read from source (sx, sy) land on destination (dx, dy). Parts that would fall left of,
// above, right of or below the destination are cut away; w = h = 0 when nothing overlaps.
struct _intl_stamprect
{
    int dx = 0, dy = 0;
    int sx = 0, sy = 0;
    int w = 0, h = 0;
};

_intl_stamprect _intl_clip_stamp(long dstNx, long dstNy, long srcNx, long srcNy, long ox, long oy);

// A source region read from (x0, y0) onto the destination's (0, 0): the stamp placed at (-x0, -y0).
inline _intl_stamprect _intl_clip_read(int dstNx, int dstNy, int srcNx, int srcNy, int x0, int y0)
{
    return _intl_clip_stamp(dstNx, dstNy, srcNx, srcNy, -(long)x0, -(long)y0);
}

// The part of the rectangle [x0, x1) x [y0, y1) that lies on an Nx x Ny raster.
inline _intl_stamprect _intl_clip_rect(int Nx, int Ny, int x0, int y0, int x1, int y1)
{
    return _intl_clip_stamp(Nx, Ny, (long)x1 - x0, (long)y1 - y0, x0, y0);
}

// Pixels and weights of one bilinear sample, pixel centres at whole coordinates. False when
// (x, y) lies outside the open domain -0.5 < x < Nx - 0.5, -0.5 < y < Ny - 0.5.
struct _intl_bilinear
{
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    float w00 = 0.0f, w10 = 0.0f, w01 = 0.0f, w11 = 0.0f;
};

bool _intl_bilinear_setup(float x, float y, int Nx, int Ny, _intl_bilinear* s);

// Source column (or row) that destination index x of `dstN` samples in a corner-aligned
// resampling from `srcN`; a destination of one samples index 0.
inline int _intl_rescale_index(int srcN, int dstN, int x)
{
    if (dstN <= 1) return 0;
    const float f = (float)(srcN - 1) * (float)x / (float)(dstN - 1);
    int i = (int)f;
    if (i > srcN - 1) i = srcN - 1;
    if (i < 0) i = 0;
    return i;
}

// The five raster transforms. Transpose and the quarter turns give an Ny x Nx result.
enum _intl_transformkind
{
    _intl_transpose,  // (x, y) -> (y, x)
    _intl_rotcw,      // (x, y) -> (Ny - 1 - y, x)
    _intl_rotccw,     // (x, y) -> (y, Nx - 1 - x)
    _intl_flipx,      // (x, y) -> (Nx - 1 - x, y)
    _intl_flipy       // (x, y) -> (x, Ny - 1 - y)
};

// Worker k of n moves its share of the source pixels of an Nx x Ny raster with BPP bytes a pixel
// to their places in dst. Along a source row the destination index moves by a fixed step, so each
// row piece is one strided loop (or one block copy for a step of 1).
template <int BPP>
void _intl_transform_tf(int k, int n, _intl_transformkind kind, unsigned char* dst,
                        const unsigned char* src, int Nx, int Ny)
{
    _intl_kernel_rows(k, n, Nx, Ny, [&](int y, int u0, int u1) {
        long base = 0, step = 1;  // destination pixel of source (x, y) is base + x * step
        switch (kind) {
        case _intl_transpose: base = y, step = Ny; break;
        case _intl_rotcw: base = Ny - 1 - y, step = Ny; break;
        case _intl_rotccw: base = y + (long)(Nx - 1) * Ny, step = -(long)Ny; break;
        case _intl_flipx: base = (long)y * Nx + Nx - 1, step = -1; break;
        case _intl_flipy: base = (long)(Ny - 1 - y) * Nx, step = 1; break;
        }
        const unsigned char* s = src + BPP * (long)y * Nx;
        if (step == 1) {
            std::memcpy(dst + BPP * (base + u0), s + BPP * (long)u0, BPP * (size_t)(u1 - u0));
            return;
        }
        for (int x = u0; x < u1; x++)
            std::memcpy(dst + BPP * (base + x * step), s + BPP * (long)x, BPP);
    });
}

// Worker k of n fills its share of a dstNx x dstNy raster (BPP bytes a pixel) by corner-aligned
// sampling of the source. The sample positions are whole pixels, where the bilinear sample is the
// source pixel itself, so the bytes are copied unchanged. An empty source leaves dst as it is.
template <int BPP>
void _intl_rescale_tf(int k, int n, unsigned char* dst, int dstNx, int dstNy,
                      const unsigned char* src, int srcNx, int srcNy)
{
    if (src == nullptr || srcNx <= 0 || srcNy <= 0) return;
    _intl_kernel_rows(k, n, dstNx, dstNy, [&](int y, int u0, int u1) {
        const unsigned char* s = src + BPP * (long)_intl_rescale_index(srcNy, dstNy, y) * srcNx;
        unsigned char* d = dst + BPP * (long)y * dstNx;
        for (int x = u0; x < u1; x++)
            std::memcpy(d + BPP * (long)x, s + BPP * (long)_intl_rescale_index(srcNx, dstNx, x),
                        BPP);
    });
}

// Copies channel srcchan of the source region starting at (x0, y0) into channel dstchan of the
// destination from its (0, 0). Clipped to both rasters; nothing happens for a null buffer or a
// channel index outside its raster's channel count.
void qovimage_plane_copy(unsigned char* dst, int dstchan, int dstnchan, int dstNx, int dstNy,
                         const unsigned char* src, int srcchan, int srcnchan, int srcNx, int srcNy,
                         int x0, int y0);
void qovimage_plane_copy_tf(int k, int n, unsigned char* dst, int dstchan, int dstnchan, int dstNx,
                            int dstNy, const unsigned char* src, int srcchan, int srcnchan,
                            int srcNx, int srcNy, int x0, int y0);

// Sets channel chan of every pixel of [x0, x1) x [y0, y1), clipped to the raster, to v.
void qovimage_planeregion_set(unsigned char* buf, int nchan, int Nx, int Ny, int chan, int x0,
                              int y0, int x1, int y1, unsigned char v);
void qovimage_planeregion_set_tf(int k, int n, unsigned char* buf, int nchan, int Nx, int Ny,
                                 int chan, int x0, int y0, int x1, int y1, unsigned char v);

}  // namespace imglib4
}  // namespace qov

#endif
