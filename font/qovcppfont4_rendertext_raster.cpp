// The mesh rasterizer: draws a text mesh into an RGBA image cropped to the mesh's extent.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "font/qovcppfont4_rendertext.hpp"

namespace qov
{
namespace font4
{

// Raster indices are 32-bit: an image must stay below this many bytes.
static const double _local_maxrasterbytes = 2147483648.0;

[[maybe_unused]] static void _local_printbitplane(const qovbitplane* plane, int threshold)
{
    if (plane == nullptr) return;
    for (int y = 0; y < plane->Ny; y++) {
        for (int x = 0; x < plane->Nx; x++)
            std::putchar((int)plane->get(x, y) > threshold ? '*' : '.');
        std::putchar('\n');
    }
}

[[maybe_unused]] static void _local_printimage(const qovimage* image, int threshold)
{
    if (image == nullptr) return;
    for (int y = 0; y < image->Ny; y++) {
        for (int x = 0; x < image->Nx; x++)
            std::putchar((int)image->get_pixel(x, y).r >= threshold ? '*' : '.');
        std::putchar('\n');
    }
}

// Truncation toward zero for values an int can hold; false for NaN, infinities and the rest.
static bool _local_trunc(float f, int* out)
{
    const double d = (double)f;
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    *out = (int)f;
    return true;
}

int rendertext_imagesize(const rendertext_simple_mesh* mesh, int* width, int* height, float* xmin,
                         float* ymin)
{
    if (mesh == nullptr) return rendertext_imagesize_novertex;
    const long nv = mesh->vertices.length / 3;
    if (nv < 1) return rendertext_imagesize_novertex;
    const float* v = mesh->vertices.data;
    float x0 = v[0], x1 = v[0], y0 = v[1], y1 = v[1];
    for (long k = 0; k < nv; k++) {
        const float x = v[3 * k];
        const float y = v[3 * k + 1];
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
    }
    int w = 0, h = 0;
    if (!_local_trunc(x1 - x0, &w) || !_local_trunc(y1 - y0, &h)) {
        return rendertext_imagesize_toolarge;
    }
    if (4.0 * (double)w * (double)h >= _local_maxrasterbytes) return rendertext_imagesize_toolarge;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    if (xmin != nullptr) *xmin = x0;
    if (ymin != nullptr) *ymin = y0;
    return rendertext_imagesize_ok;
}

// One quad in pixels: destination corners, texel corners and colour.
struct _local_quad
{
    int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    int s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    qovpixel color;
};

// Colour channel: truncated to int, then its low byte (300 paints 44). A value no int can hold
// paints 0.
static unsigned char _local_channel(float f)
{
    int i = 0;
    if (!_local_trunc(f, &i)) return 0;
    return (unsigned char)(i & 0xFF);
}

// Quad q of the mesh in pixels; false when one of its corners is not a finite value of int range.
static bool _local_getquad(const rendertext_simple_mesh* mesh, long q, float xmin, float ymin,
                           _local_quad* out)
{
    const float* v = mesh->vertices.data + 18 * q;
    const float* t = mesh->texcoords.data + 12 * q;
    const float* c = mesh->colors.data + 24 * q;
    bool ok = _local_trunc(v[0] - xmin, &out->px0) && _local_trunc(v[1] - ymin, &out->py0) &&
              _local_trunc(v[12] - xmin, &out->px1) && _local_trunc(v[13] - ymin, &out->py1);
    ok = ok && _local_trunc(t[0], &out->s0) && _local_trunc(t[1], &out->t0) &&
         _local_trunc(t[8], &out->s1) && _local_trunc(t[9], &out->t1);
    out->color = qovpixel(_local_channel(c[0]), _local_channel(c[1]), _local_channel(c[2]),
                          _local_channel(c[3]));
    return ok;
}

// A quad whose pixel size equals its cell's: the corner-aligned rescale then maps every pixel onto
// itself, so the cell's red channel is read straight from the texture. Texels beyond the
// texture's right or bottom edge are empty, pixels beyond the image's are skipped.
static void _local_stamp_unscaled(qovimage* image, const qovimage& texture, const _local_quad& q)
{
    long w = q.px1 - q.px0, h = q.py1 - q.py0;
    if (w > (long)texture.Nx - q.s0) w = (long)texture.Nx - q.s0;
    if (h > (long)texture.Ny - q.t0) h = (long)texture.Ny - q.t0;
    if (w > (long)image->Nx - q.px0) w = (long)image->Nx - q.px0;
    if (h > (long)image->Ny - q.py0) h = (long)image->Ny - q.py0;
    if (w <= 0 || h <= 0) return;
    const unsigned char color[4] = {q.color.r, q.color.g, q.color.b, q.color.a};
    for (long y = 0; y < h; y++) {
        const unsigned char* src = texture.data + 4 * ((long)q.s0 + (q.t0 + y) * texture.Nx);
        unsigned char* dst = image->data + 4 * ((long)q.px0 + (q.py0 + y) * image->Nx);
        for (long x = 0; x < w; x++) {
            if (src[4 * x] >= 1) std::memcpy(dst + 4 * x, color, 4);
        }
    }
}

// Any other quad: cut the cell, scale it to the quad, paint where its red channel has ink.
static void _local_stamp_scaled(qovimage* image, const qovimage& texture, const _local_quad& q)
{
    const long cw = (long)q.s1 - q.s0, ch = (long)q.t1 - q.t0;
    if (4.0 * (double)cw * (double)ch >= _local_maxrasterbytes) return;
    qovimage cell = texture.subimage(q.s0, q.t0, q.s1, q.t1);
    cell = cell.rescale(q.px1 - q.px0, q.py1 - q.py0);
    qovbitplane plane = cell.get_colorplane(0);
    image->apply_bitplane_mask(q.px0, q.py0, &plane, q.color, 1);
}

static void _local_stamp(qovimage* image, const qovimage& texture, const _local_quad& q)
{
    // An empty quad or an empty cell paints nothing (an empty cell rescales to all zeros).
    if (q.px1 <= q.px0 || q.py1 <= q.py0) return;
    if ((long)q.s1 - q.s0 <= 0 || (long)q.t1 - q.t0 <= 0) return;
    const bool unscaled = (long)q.px1 - q.px0 == (long)q.s1 - q.s0 &&
                          (long)q.py1 - q.py0 == (long)q.t1 - q.t0 && q.s0 >= 0 && q.t0 >= 0;
    if (unscaled)
        _local_stamp_unscaled(image, texture, q);
    else
        _local_stamp_scaled(image, texture, q);
}

void rendertext_rendertoimg(const rendertext_simple_mesh* mesh, const qovfontatlas* atlas,
                            qovimage* image)
{
    if (mesh == nullptr || atlas == nullptr || image == nullptr) return;
    int w = 0, h = 0;
    float xmin = 0.0f, ymin = 0.0f;
    const int size = rendertext_imagesize(mesh, &w, &h, &xmin, &ymin);
    if (size == rendertext_imagesize_novertex) {
        std::puts("rendertext_rendertoimg: mesh has less than 1 vertex!");
        return;
    }
    if (size == rendertext_imagesize_toolarge) {
        std::puts("rendertext_rendertoimg: the mesh's extent is too large for an image, nothing "
                  "drawn.");
        return;
    }
    if (image->resize(w, h) != qovimage_success) {
        std::printf("rendertext_rendertoimg: could not allocate a %d x %d image, nothing drawn.\n",
                    w, h);
        return;
    }
    long nquads = mesh->vertices.length / 18;
    if (mesh->texcoords.length / 12 < nquads) nquads = mesh->texcoords.length / 12;
    if (mesh->colors.length / 24 < nquads) nquads = mesh->colors.length / 24;
    for (long q = 0; q < nquads; q++) {
        _local_quad quad;
        if (_local_getquad(mesh, q, xmin, ymin, &quad)) _local_stamp(image, atlas->texture, quad);
    }
}

}  // namespace font4
}  // namespace qov
