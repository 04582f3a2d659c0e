// qovimage operations that move data between an image and planes or other images placed on it:
// the colour planes, mask painting and compositing.

#include "imglib/qovcppimglib4_qovimage.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qov
{

using namespace imglib4;

qovbitplane qovimage::get_colorplane(int c) const
{
    // The plane is sized and zero-filled first, so a bad c still returns an all-zero plane of the
    // image's size.
    qovbitplane plane;
    if (plane.resize(Nx, Ny) != qovimage_success) {
        std::puts("qovimage::get_colorplane: error: bitplane failed to resize.");
        return plane;
    }
    if (c < 0 || c > 3) {
        std::printf("qovimage::get_colorplane: error: %d is outside indices of valid colorplanes "
                    "[0,4)\n",
                    c);
        return plane;
    }
    // Reads the image with byte stride 4 starting at channel c, and writes the plane with stride 1
    // from its first byte.
    qovimage_plane_copy(plane.data, 0, 1, Nx, Ny, data, c, 4, Nx, Ny, 0, 0);
    return plane;
}

int qovimage::set_colorplane(int c, const qovbitplane* p)
{
    if (c < 0 || c > 3) {
        std::printf("qovimage::set_colorplane: error: %d is outside indices of valid colorplanes "
                    "[0,4)\n",
                    c);
        return qovimage_failure;
    }
    if (p == nullptr) return qovimage_failure;
    // Plane bytes go into channel c at stride 4; the other three channels are left as they were.
    qovimage_plane_copy(data, c, 4, Nx, Ny, p->data, 0, 1, p->Nx, p->Ny, 0, 0);
    return qovimage_success;
}

void qovimage_apply_bitplanemask_tf(int k, int n, qovimage* img, const qovbitplane* mask,
                                    qovpixel color, int x0, int y0, unsigned char threshold)
{
    // The kernel recomputes the same clipped rectangle as the caller, so every worker agrees on
    // it; each call handles row v, columns u0 up to u1.
    const _intl_stamprect r = _intl_clip_stamp(img->Nx, img->Ny, mask->Nx, mask->Ny, x0, y0);
    uint32_t paint;
    std::memcpy(&paint, &color, 4);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        unsigned char* d = img->data + 4 * ((long)(r.dy + v) * img->Nx + r.dx);
        const unsigned char* s = mask->data + (long)(r.sy + v) * mask->Nx + r.sx;
        // Branch-free select, so the loop vectorises; unpainted pixels are rewritten unchanged.
        for (int u = u0; u < u1; u++) {
            uint32_t px;
            std::memcpy(&px, d + 4 * (long)u, 4);
            // With threshold 128, a mask byte of 127 keeps the pixel and 128 paints it; a
            // threshold of 0 paints the whole overlap.
            px = (s[u] >= threshold) ? paint : px;
            std::memcpy(d + 4 * (long)u, &px, 4);
        }
    });
}

int qovimage::apply_bitplane_mask(int x0, int y0, const qovbitplane* mask, qovpixel color,
                                  unsigned char threshold)
{
    if (mask == nullptr) return qovimage_failure;
    // Only a null mask is an error; an empty image or an empty mask is a no-op success.
    if (data == nullptr || mask->data == nullptr) return qovimage_success;
    // The rectangle here only sets the work size, which is 0 when mask and image do not overlap.
    const _intl_stamprect r = _intl_clip_stamp(Nx, Ny, mask->Nx, mask->Ny, x0, y0);
    imglib4::threaded_execute(qovimage_apply_bitplanemask_tf, (long)r.w * r.h, this, mask, color,
                              x0, y0, threshold);
    return qovimage_success;
}

// Source over, straight alpha, in 0 ... 1 units: colour c_src + c_dst (1 - a_src), alpha
// 1 - (1 - a_dst)(1 - a_src).
static inline void _local_composite(unsigned char* d, const unsigned char* s)
{
    // For a source alpha of 128 (about 0.502) over an opaque destination, the alpha stays 1 - 0 *
    // 0.498 = 1, and each colour becomes c_src + 0.498 * c_dst before _intl_float_to_byte.
    const double as = s[3] / 255.0;
    const double ad = d[3] / 255.0;
    for (int c = 0; c < 3; c++)
        d[c] = _intl_float_to_byte(s[c] / 255.0 + d[c] / 255.0 * (1.0 - as));
    d[3] = _intl_float_to_byte(1.0 - (1.0 - ad) * (1.0 - as));
}

void qovimage_apply_image_tf(int k, int n, qovimage* dst, const qovimage* src, int x0, int y0)
{
    const _intl_stamprect r = _intl_clip_stamp(dst->Nx, dst->Ny, src->Nx, src->Ny, x0, y0);
    // Pixels are composited in place, one row run per call.
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        unsigned char* d = dst->data + 4 * ((long)(r.dy + v) * dst->Nx + r.dx);
        const unsigned char* s = src->data + 4 * ((long)(r.sy + v) * src->Nx + r.sx);
        for (int u = u0; u < u1; u++) _local_composite(d + 4 * (long)u, s + 4 * (long)u);
    });
}

int qovimage::apply_image(int x0, int y0, const qovimage* img)
{
    if (img == nullptr) return qovimage_failure;
    // A null img is an error; an empty destination or an empty source changes nothing.
    if (data == nullptr || img->data == nullptr) return qovimage_success;
    const _intl_stamprect r = _intl_clip_stamp(Nx, Ny, img->Nx, img->Ny, x0, y0);
    imglib4::threaded_execute(qovimage_apply_image_tf, (long)r.w * r.h, this, img, x0, y0);
    return qovimage_success;
}

}  // namespace qov
