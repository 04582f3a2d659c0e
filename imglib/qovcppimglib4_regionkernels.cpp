/*
 * Copies, converts and fills rectangular regions of 4-channel rasters, in bytes or floats. Each
 * public function checks for null buffers, clips the region to get a pixel count, and hands it to
 * threaded_execute. The matching _tf kernel then recomputes the same clip and, through
 * _intl_kernel_rows, processes its share of row runs. _intl_clip_read is used where x0, y0 is a
 * reading position in the source; _intl_clip_stamp where it places the source inside the
 * destination; and _intl_clip_rect where it bounds a rectangle within one buffer.
 */
#include "imglib/qovcppimglib4_regionkernels.hpp"

#include <cstring>

#include "imglib/qovcppimglib4_intlutil.hpp"

namespace qov
{
namespace imglib4
{

// The fill kernels copy a qovpixel with memcpy as four bytes, which gives the r, g, b, a layout
// only when it has this size.
static_assert(sizeof(qovpixel) == 4, "a qovpixel is the four bytes r, g, b, a");

void qovimage_region_copy_tf(int k, int n, unsigned char* dst, int dstNx, int dstNy,
                             const unsigned char* src, int srcNx, int srcNy, int x0, int y0)
{
    // subimage passes its corner as x0, y0, and copy construction passes 0, 0.
    const _intl_stamprect r = _intl_clip_read(dstNx, dstNy, srcNx, srcNy, x0, y0);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        unsigned char* d = dst + 4 * ((long)(r.dy + v) * dstNx + r.dx + u0);
        const unsigned char* s = src + 4 * ((long)(r.sy + v) * srcNx + r.sx + u0);
        // A row run is contiguous in both buffers, so it goes in one copy of 4 bytes per pixel.
        std::memcpy(d, s, 4 * (size_t)(u1 - u0));
    });
}

void qovimage_region_copy(unsigned char* dst, int dstNx, int dstNy, const unsigned char* src,
                          int srcNx, int srcNy, int x0, int y0)
{
    // A null buffer on either side is a silent no-op; when nothing overlaps, the clipped pixel
    // count is 0.
    if (dst == nullptr || src == nullptr) return;
    const _intl_stamprect r = _intl_clip_read(dstNx, dstNy, srcNx, srcNy, x0, y0);
    imglib4::threaded_execute(qovimage_region_copy_tf, (long)r.w * r.h, dst, dstNx, dstNy, src,
                              srcNx, srcNy, x0, y0);
}

void qovimage_region_set_tf(int k, int n, unsigned char* buf, int Nx, int Ny, int x0, int y0,
                            int x1, int y1, qovpixel p)
{
    const _intl_stamprect r = _intl_clip_rect(Nx, Ny, x0, y0, x1, y1);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        unsigned char* d = buf + 4 * ((long)(r.dy + v) * Nx + r.dx);
        for (int u = u0; u < u1; u++) std::memcpy(d + 4 * (long)u, &p, 4);
    });
}

void qovimage_region_set(unsigned char* buf, int Nx, int Ny, int x0, int y0, int x1, int y1,
                         qovpixel p)
{
    if (buf == nullptr) return;
    const _intl_stamprect r = _intl_clip_rect(Nx, Ny, x0, y0, x1, y1);
    imglib4::threaded_execute(qovimage_region_set_tf, (long)r.w * r.h, buf, Nx, Ny, x0, y0, x1, y1,
                              p);
}

void qovfloatimage_region_copy_tf(int k, int n, float* dst, int dstNx, int dstNy, const float* src,
                                  int srcNx, int srcNy, int x0, int y0)
{
    // Here x0, y0 places the source inside the destination.
    const _intl_stamprect r = _intl_clip_stamp(dstNx, dstNy, srcNx, srcNy, x0, y0);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        float* d = dst + 4 * ((long)(r.dy + v) * dstNx + r.dx + u0);
        const float* s = src + 4 * ((long)(r.sy + v) * srcNx + r.sx + u0);
        // Each pixel is 4 floats, so a run of 10 pixels copies 160 bytes when floats are 4 bytes
        // wide.
        std::memcpy(d, s, 4 * sizeof(float) * (size_t)(u1 - u0));
    });
}

void qovfloatimage_region_copy(float* dst, int dstNx, int dstNy, const float* src, int srcNx,
                               int srcNy, int x0, int y0)
{
    if (dst == nullptr || src == nullptr) return;
    const _intl_stamprect r = _intl_clip_stamp(dstNx, dstNy, srcNx, srcNy, x0, y0);
    imglib4::threaded_execute(qovfloatimage_region_copy_tf, (long)r.w * r.h, dst, dstNx, dstNy, src,
                              srcNx, srcNy, x0, y0);
}

void qovfloatimage_region_castcopy1_tf(int k, int n, float* dst, int dstNx, int dstNy,
                                       const unsigned char* src, int srcNx, int srcNy, int x0,
                                       int y0)
{
    const _intl_stamprect r = _intl_clip_stamp(dstNx, dstNy, srcNx, srcNy, x0, y0);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        float* d = dst + 4 * ((long)(r.dy + v) * dstNx + r.dx);
        const unsigned char* s = src + 4 * ((long)(r.sy + v) * srcNx + r.sx);
        // i counts channel values, four per pixel, so pixels u0 up to u1 become values 4 * u0 up
        // to 4 * u1; 255 gives 1.0 and 128 about 0.502.
        for (long i = 4L * u0; i < 4L * u1; i++) d[i] = (float)s[i] / 255.0f;
    });
}

void qovfloatimage_region_castcopy(float* dst, int dstNx, int dstNy, const unsigned char* src,
                                   int srcNx, int srcNy, int x0, int y0)
{
    if (dst == nullptr || src == nullptr) return;
    const _intl_stamprect r = _intl_clip_stamp(dstNx, dstNy, srcNx, srcNy, x0, y0);
    imglib4::threaded_execute(qovfloatimage_region_castcopy1_tf, (long)r.w * r.h, dst, dstNx, dstNy,
                              src, srcNx, srcNy, x0, y0);
}

void qovfloatimage_region_castcopy2_tf(int k, int n, unsigned char* dst, int dstNx, int dstNy,
                                       const float* src, int srcNx, int srcNy, int x0, int y0)
{
    const _intl_stamprect r = _intl_clip_stamp(dstNx, dstNy, srcNx, srcNy, x0, y0);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        unsigned char* d = dst + 4 * ((long)(r.dy + v) * dstNx + r.dx);
        const float* s = src + 4 * ((long)(r.sy + v) * srcNx + r.sx);
        // The reverse conversion goes through _intl_float_to_byte, value by value.
        for (long i = 4L * u0; i < 4L * u1; i++) d[i] = _intl_float_to_byte(s[i]);
    });
}

// This overload is picked for a float source and a byte destination; the other one takes a byte
// source and a float destination.
void qovfloatimage_region_castcopy(unsigned char* dst, int dstNx, int dstNy, const float* src,
                                   int srcNx, int srcNy, int x0, int y0)
{
    if (dst == nullptr || src == nullptr) return;
    const _intl_stamprect r = _intl_clip_stamp(dstNx, dstNy, srcNx, srcNy, x0, y0);
    imglib4::threaded_execute(qovfloatimage_region_castcopy2_tf, (long)r.w * r.h, dst, dstNx, dstNy,
                              src, srcNx, srcNy, x0, y0);
}

void qovfloatimage_region_set_tf(int k, int n, float* buf, int Nx, int Ny, int x0, int y0, int x1,
                                 int y1, qovfloatpixel p)
{
    // The rectangle is clipped to the buffer, so a partly outside rectangle fills only its inside
    // part.
    const _intl_stamprect r = _intl_clip_rect(Nx, Ny, x0, y0, x1, y1);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        float* d = buf + 4 * ((long)(r.dy + v) * Nx + r.dx);
        for (int u = u0; u < u1; u++) {
            d[4L * u + 0] = p.r;
            d[4L * u + 1] = p.g;
            d[4L * u + 2] = p.b;
            d[4L * u + 3] = p.a;
        }
    });
}

void qovfloatimage_region_set(float* buf, int Nx, int Ny, int x0, int y0, int x1, int y1,
                              qovfloatpixel p)
{
    // A null buffer is a no-op; a rectangle wholly outside gives zero work.
    if (buf == nullptr) return;
    const _intl_stamprect r = _intl_clip_rect(Nx, Ny, x0, y0, x1, y1);
    imglib4::threaded_execute(qovfloatimage_region_set_tf, (long)r.w * r.h, buf, Nx, Ny, x0, y0, x1,
                              y1, p);
}

}  // namespace imglib4
}  // namespace qov
