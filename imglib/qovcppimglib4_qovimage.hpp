#ifndef QOVCPPIMGLIB4_QOVIMAGE_HPP
#define QOVCPPIMGLIB4_QOVIMAGE_HPP

// qovimage: an RGBA raster of Nx x Ny pixels, one byte a channel, row-major, row 0 on top; pixel
// (x, y) is bytes 4 * (x + y * Nx) ... + 3 in the order r, g, b, a, rows without gaps (the codec
// library's record layout). The image owns its bytes; copies are deep. Whole-image operations run
// on the raster parallel-for from 5000 pixels on.

#include "imglib/qovcppimglib4_qovbitplane.hpp"
#include "imglib/qovcppimglib4_qovpixel.hpp"
#include "imglib/qovcppimglib4_regionkernels.hpp"

namespace qov
{

class qovimage
{
  public:
    int Nx = 0;
    int Ny = 0;
    unsigned char* data = nullptr;  // 4 * Nx * Ny bytes; null exactly when the image is empty
    const int& width;               // always this object's own Nx
    const int& height;              // always this object's own Ny

    qovimage();
    ~qovimage();
    qovimage(const qovimage& other);
    qovimage(qovimage&& other) noexcept;
    qovimage& operator=(const qovimage& other);
    qovimage& operator=(qovimage&& other) noexcept;

    // Keeps the top-left overlap, (0, 0, 0, 0) elsewhere; a side of 0 or less empties the
    // image. -1 with the image unchanged when the bytes cannot be had (or 4 * Nx * Ny would
    // reach 2^31).
    int resize(int w, int h);

    qovpixel get_pixel(int x, int y) const;   // (0, 0, 0, 0) outside
    int set_pixel(int x, int y, qovpixel p);  // -1 and no write outside
    int set_pixel(int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    qovfloatpixel get_fpixel(int x, int y) const;  // channels / 255; (0, 0, 0, 0) outside
    // Channels clamped to 0 ... 1, times 255 in float, toward zero; -1 outside.
    int set_fpixel(int x, int y, qovfloatpixel p);

    // Unchecked access: byte i of data, and channel c of pixel (x, y).
    unsigned char& operator[](int i) { return data[i]; }
    const unsigned char& operator[](int i) const { return data[i]; }
    unsigned char& operator()(int c, int x, int y) { return data[c + 4 * (x + (long)y * Nx)]; }
    const unsigned char& operator()(int c, int x, int y) const
    {
        return data[c + 4 * (x + (long)y * Nx)];
    }

    void setall(qovpixel p);
    void clear();

    // max(x1 - x0, 0) x max(y1 - y0, 0) image holding the region from (x0, y0); what lies
    // outside this image stays (0, 0, 0, 0).
    qovimage subimage(int x0, int y0, int x1, int y1) const;
    qovimage transpose() const;  // Ny x Nx, (x, y) -> (y, x)
    qovimage rotcw() const;      // Ny x Nx, quarter turn clockwise
    qovimage rotccw() const;     // Ny x Nx, quarter turn counter-clockwise
    qovimage flipx() const;      // mirrored left-right
    qovimage flipy() const;      // mirrored top-bottom

    // Channel c (0 r, 1 g, 2 b, 3 a) as a plane of this image's size; all zero for another c.
    qovbitplane get_colorplane(int c) const;
    // Writes p into channel c of the top-left overlap. -1 for a null p or another c.
    int set_colorplane(int c, const qovbitplane* p);
    // Paints color (all four channels, no blending) wherever the mask placed at (x0, y0) holds
    // threshold or more; the part outside this image is skipped. -1 for a null mask.
    int apply_bitplane_mask(int x0, int y0, const qovbitplane* mask, qovpixel color,
                            unsigned char threshold);
    // Composites img (straight alpha, source over) with its top-left corner at (x0, y0); the
    // part outside this image is skipped. -1 for a null img.
    int apply_image(int x0, int y0, const qovimage* img);

    // Bilinear sample with pixel centres at whole coordinates; (0, 0, 0, 0) more than half a
    // pixel outside.
    qovfloatpixel interpolate(float x, float y) const;
    // Corner-aligned w x h resampling; a side of 1 samples column or row 0. Empty on failure.
    qovimage rescale(int w, int h) const;

  private:
    void _intl_release();
    // Like resize, but leaves the bytes unfilled: only for results a kernel overwrites whole.
    int _intl_reshape_unfilled(int w, int h);
    // Deep copy; on allocation failure this image stays as it was.
    void _intl_copy_from(const qovimage& other);
    qovimage _intl_transformed(imglib4::_intl_transformkind kind) const;
};

void qovimage_transpose_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                           int Ny);
void qovimage_rotcw_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx, int Ny);
void qovimage_rotccw_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx, int Ny);
void qovimage_flipx_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx, int Ny);
void qovimage_flipy_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx, int Ny);
void qovimage_setall_tf(int k, int n, qovimage* img, qovpixel p);
void qovimage_apply_image_tf(int k, int n, qovimage* dst, const qovimage* src, int x0, int y0);
void qovimage_apply_bitplanemask_tf(int k, int n, qovimage* img, const qovbitplane* mask,
                                    qovpixel color, int x0, int y0, unsigned char threshold);
void qovimage_rescale_tf(int k, int n, qovimage* dst, const qovimage* src);

}  // namespace qov

#endif
