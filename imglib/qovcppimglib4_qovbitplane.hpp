#ifndef QOVCPPIMGLIB4_QOVBITPLANE_HPP
#define QOVCPPIMGLIB4_QOVBITPLANE_HPP

// qovbitplane: a single-channel raster of Nx x Ny unsigned bytes, row-major, row 0 on top; the
// byte of (x, y) is data[x + y * Nx]. The plane owns its bytes; copies are deep. Whole-plane
// operations run on the raster parallel-for from 5000 pixels on.

#include "imglib/qovcppimglib4_intlutil.hpp"

namespace qov
{

class qovbitplane
{
  public:
    int Nx = 0;
    int Ny = 0;
    unsigned char* data = nullptr;  // Nx * Ny bytes; null exactly when the plane is empty
    const int& width;               // always this object's own Nx
    const int& height;              // always this object's own Ny

    qovbitplane();
    ~qovbitplane();
    qovbitplane(const qovbitplane& other);
    qovbitplane(qovbitplane&& other) noexcept;
    qovbitplane& operator=(const qovbitplane& other);
    qovbitplane& operator=(qovbitplane&& other) noexcept;

    // Keeps the top-left overlap, zero elsewhere; a side of 0 or less empties the plane. -1 with
    // the plane unchanged when the bytes cannot be had (or Nx * Ny would reach 2^31).
    int resize(int w, int h);

    unsigned char get(int x, int y) const;   // 0 outside
    int set(int x, int y, unsigned char v);  // -1 and no write outside
    float getf(int x, int y) const;          // byte / 255, 0.0 outside
    int setf(int x, int y, float f);         // 255 * f toward zero, clamped; -1 outside

    // Unchecked access.
    unsigned char& at(int x, int y) { return data[x + (long)y * Nx]; }
    const unsigned char& at(int x, int y) const { return data[x + (long)y * Nx]; }
    unsigned char& operator()(int x, int y) { return data[x + (long)y * Nx]; }
    const unsigned char& operator()(int x, int y) const { return data[x + (long)y * Nx]; }
    unsigned char& operator[](long i) { return data[i]; }
    const unsigned char& operator[](long i) const { return data[i]; }

    void setall(unsigned char v);
    void clear();

    // Bilinear sample in 0.0 ... 1.0 with pixel centres at whole coordinates; 0.0 more than half
    // a pixel outside.
    float interpolate(float x, float y) const;
    // Corner-aligned w x h resampling; a side of 1 samples column or row 0. Empty on failure.
    qovbitplane rescale(int w, int h) const;
    // max(x1 - x0, 0) x max(y1 - y0, 0) plane holding the region from (x0, y0); what lies
    // outside this plane stays 0.
    qovbitplane subimage(int x0, int y0, int x1, int y1) const;

    qovbitplane transpose() const;  // Ny x Nx, (x, y) -> (y, x)
    qovbitplane rotcw() const;      // Ny x Nx, quarter turn clockwise
    qovbitplane rotccw() const;     // Ny x Nx, quarter turn counter-clockwise
    qovbitplane flipx() const;      // mirrored left-right
    qovbitplane flipy() const;      // mirrored top-bottom

    // Stamps src with its top-left corner at (x0, y0), keeping the larger byte; the part outside
    // this plane is skipped. -1 when src is null.
    int apply_bitplane(int x0, int y0, const qovbitplane* src);

  private:
    void _intl_release();
    // Like resize, but leaves the bytes unfilled: only for results a kernel overwrites whole.
    int _intl_reshape_unfilled(int w, int h);
    // Deep copy; on allocation failure this plane stays as it was.
    void _intl_copy_from(const qovbitplane& other);
    qovbitplane _intl_transformed(imglib4::_intl_transformkind kind) const;
};

void qovbitplane_setall_tf(int k, int n, qovbitplane* p, unsigned char v);
void qovbitplane_rescale_tf(int k, int n, qovbitplane* dst, const qovbitplane* src);
void qovimage_apply_bitplane_tf(int k, int n, qovbitplane* dst, const qovbitplane* src, int x0,
                                int y0);
void qovbitplane_transpose_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                              int Ny);
void qovbitplane_rotcw_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                          int Ny);
void qovbitplane_rotccw_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                           int Ny);
void qovbitplane_flipx_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                          int Ny);
void qovbitplane_flipy_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                          int Ny);

}  // namespace qov

#endif
