#ifndef QOVCPPIMGLIB4_REGIONKERNELS_HPP
#define QOVCPPIMGLIB4_REGIONKERNELS_HPP

// RGBA region kernels on raw interleaved rasters, 4 channels a pixel, row-major, no row gaps:
// byte rasters (0 ... 255) and float rasters (0.0 ... 1.0). Every rectangle is clipped to the
// rasters it touches, negative origins included; a null buffer makes the call do nothing. Each
// runs its kernel through the raster parallel-for over the pixel count of the clipped region.

#include "imglib/qovcppimglib4_qovpixel.hpp"

namespace qov
{
namespace imglib4
{

// Byte copy reading at an offset: destination (u, v) = source (u + x0, v + y0).
void qovimage_region_copy(unsigned char* dst, int dstNx, int dstNy, const unsigned char* src,
                          int srcNx, int srcNy, int x0, int y0);
// Every pixel of [x0, x1) x [y0, y1) = p.
void qovimage_region_set(unsigned char* buf, int Nx, int Ny, int x0, int y0, int x1, int y1,
                         qovpixel p);

// The float copies write at an offset: destination (u + x0, v + y0) = source (u, v).
void qovfloatimage_region_copy(float* dst, int dstNx, int dstNy, const float* src, int srcNx,
                               int srcNy, int x0, int y0);
// Bytes to floats: byte / 255.
void qovfloatimage_region_castcopy(float* dst, int dstNx, int dstNy, const unsigned char* src,
                                   int srcNx, int srcNy, int x0, int y0);
// Floats to bytes: 255 * value in double, toward zero, clamped to 0 ... 255.
void qovfloatimage_region_castcopy(unsigned char* dst, int dstNx, int dstNy, const float* src,
                                   int srcNx, int srcNy, int x0, int y0);
void qovfloatimage_region_set(float* buf, int Nx, int Ny, int x0, int y0, int x1, int y1,
                              qovfloatpixel p);

void qovimage_region_copy_tf(int k, int n, unsigned char* dst, int dstNx, int dstNy,
                             const unsigned char* src, int srcNx, int srcNy, int x0, int y0);
void qovimage_region_set_tf(int k, int n, unsigned char* buf, int Nx, int Ny, int x0, int y0,
                            int x1, int y1, qovpixel p);
void qovfloatimage_region_copy_tf(int k, int n, float* dst, int dstNx, int dstNy, const float* src,
                                  int srcNx, int srcNy, int x0, int y0);
void qovfloatimage_region_castcopy1_tf(int k, int n, float* dst, int dstNx, int dstNy,
                                       const unsigned char* src, int srcNx, int srcNy, int x0,
                                       int y0);
void qovfloatimage_region_castcopy2_tf(int k, int n, unsigned char* dst, int dstNx, int dstNy,
                                       const float* src, int srcNx, int srcNy, int x0, int y0);
void qovfloatimage_region_set_tf(int k, int n, float* buf, int Nx, int Ny, int x0, int y0, int x1,
                                 int y1, qovfloatpixel p);

}  // namespace imglib4
}  // namespace qov

#endif
