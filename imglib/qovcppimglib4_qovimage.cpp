/*
 * Implements the RGBA raster's ownership, pixel access and whole-image reshaping. Copy and move
 * keep one owner per buffer: a copy sizes the target unfilled, then lets the shared region copy
 * overwrite every byte. Bounds-checked getters and setters convert between bytes and 0 ... 1
 * floats. Fills, transforms and rescaling hand a pixel count to threaded_execute, whose workers
 * each run a kernel over their share. A call to _intl_reshape_unfilled must be followed by a
 * kernel that writes every pixel, since those bytes are left as allocated.
 */
#include "imglib/qovcppimglib4_qovimage.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qov
{

using namespace imglib4;

// width and height are reference members bound to this object's own Nx and Ny, so every
// constructor binds them afresh; the reference members are also why copy and move assignment are
// written out by hand.
qovimage::qovimage() : width(Nx), height(Ny) {}

qovimage::~qovimage() { _intl_release(); }

// Starts empty, so if the allocation fails the copy stays a 0 x 0 image.
qovimage::qovimage(const qovimage& other) : width(Nx), height(Ny) { _intl_copy_from(other); }

// Takes the buffer and leaves other empty, so only one object ever holds it.
qovimage::qovimage(qovimage&& other) noexcept
    : Nx(other.Nx), Ny(other.Ny), data(other.data), width(Nx), height(Ny)
{
    other.Nx = other.Ny = 0;
    other.data = nullptr;
}

qovimage& qovimage::operator=(const qovimage& other)
{
    // When the allocation fails, this image keeps its old size and bytes rather than becoming
    // empty.
    if (this != &other) _intl_copy_from(other);
    return *this;
}

qovimage& qovimage::operator=(qovimage&& other) noexcept
{
    // The self-move guard matters: without it, the release below would free the very buffer about
    // to be taken over.
    if (this == &other) return *this;
    _intl_release();
    Nx = other.Nx;
    Ny = other.Ny;
    data = other.data;
    other.Nx = other.Ny = 0;
    other.data = nullptr;
    return *this;
}

void qovimage::_intl_release() { _intl_raster_release(&data, &Nx, &Ny); }

int qovimage::_intl_reshape_unfilled(int w, int h)
{
    return _intl_raster_resize(&data, &Nx, &Ny, w, h, 4, false);
}

// An empty other reshapes this image to empty, and the region copy then returns at once on the
// null buffer.
void qovimage::_intl_copy_from(const qovimage& other)
{
    if (_intl_reshape_unfilled(other.Nx, other.Ny) == qovimage_success)
        qovimage_region_copy(data, Nx, Ny, other.data, other.Nx, other.Ny, 0, 0);
}

// The 4 is the bytes per pixel; true asks for the new area to be zero-filled.
int qovimage::resize(int w, int h) { return _intl_raster_resize(&data, &Nx, &Ny, w, h, 4, true); }

qovpixel qovimage::get_pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Nx || y >= Ny) return qovpixel();
    // The row offset is computed in long, so a large y * Nx, and the later multiply by 4, do not
    // overflow int.
    const unsigned char* p = data + 4 * (x + (long)y * Nx);
    return qovpixel(p[0], p[1], p[2], p[3]);
}

int qovimage::set_pixel(int x, int y, qovpixel p)
{
    if (x < 0 || y < 0 || x >= Nx || y >= Ny) return qovimage_failure;
    unsigned char* d = data + 4 * (x + (long)y * Nx);
    d[0] = p.r;
    d[1] = p.g;
    d[2] = p.b;
    d[3] = p.a;
    return qovimage_success;
}

int qovimage::set_pixel(int x, int y, unsigned char r, unsigned char g, unsigned char b,
                        unsigned char a)
{
    return set_pixel(x, y, qovpixel(r, g, b, a));
}

qovfloatpixel qovimage::get_fpixel(int x, int y) const
{
    const qovpixel p = get_pixel(x, y);
    return qovfloatpixel(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f);
}

// Clamped to 0 ... 1 (NaN to 0), times 255 in float, toward zero.
static unsigned char _local_unit_to_byte(float f)
{
    // Any comparison with NaN is false, so this one test catches NaN, negatives and zero; 0.5
    // gives 127.5, which truncates to 127.
    if (!(f > 0.0f)) return 0;
    if (f > 1.0f) f = 1.0f;
    return (unsigned char)(f * 255.0f);
}

int qovimage::set_fpixel(int x, int y, qovfloatpixel p)
{
    return set_pixel(x, y,
                     qovpixel(_local_unit_to_byte(p.r), _local_unit_to_byte(p.g),
                              _local_unit_to_byte(p.b), _local_unit_to_byte(p.a)));
}

void qovimage_setall_tf(int k, int n, qovimage* img, qovpixel p)
{
    long a, b;
    // This worker k of n gets the pixel range a up to b; the pixel is copied into one 32-bit word
    // once, so each pixel is a single 4-byte store.
    _intl_kernel_share(k, n, (long)img->Nx * img->Ny, &a, &b);
    uint32_t v;
    std::memcpy(&v, &p, 4);
    unsigned char* d = img->data + 4 * a;
    for (long i = 0; i < b - a; i++) std::memcpy(d + 4 * i, &v, 4);
}

void qovimage::setall(qovpixel p)
{
    // An empty image has nothing to fill; the work size is the pixel count.
    if (data == nullptr) return;
    imglib4::threaded_execute(qovimage_setall_tf, (long)Nx * Ny, this, p);
}

void qovimage::clear() { setall(qovpixel()); }

qovimage qovimage::subimage(int x0, int y0, int x1, int y1) const
{
    qovimage out;
    // The differences are taken in long, so extreme corners cannot overflow int; resize
    // zero-fills, so any part of the region outside this image stays (0, 0, 0, 0).
    if (out.resize((int)((long)x1 - x0), (int)((long)y1 - y0)) != qovimage_success) return out;
    qovimage_region_copy(out.data, out.Nx, out.Ny, data, Nx, Ny, x0, y0);
    return out;
}

void qovimage_transpose_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                           int Ny)
{
    _intl_transform_tf<4>(k, n, _intl_transpose, dst, src, Nx, Ny);
}

void qovimage_rotcw_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx, int Ny)
{
    _intl_transform_tf<4>(k, n, _intl_rotcw, dst, src, Nx, Ny);
}

void qovimage_rotccw_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx, int Ny)
{
    _intl_transform_tf<4>(k, n, _intl_rotccw, dst, src, Nx, Ny);
}

void qovimage_flipx_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx, int Ny)
{
    _intl_transform_tf<4>(k, n, _intl_flipx, dst, src, Nx, Ny);
}

void qovimage_flipy_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx, int Ny)
{
    _intl_transform_tf<4>(k, n, _intl_flipy, dst, src, Nx, Ny);
}

qovimage qovimage::_intl_transformed(_intl_transformkind kind) const
{
    // flipy is preset so the pointer is set even for a kind outside the switch.
    typedef void (*kernel_t)(int, int, unsigned char*, const unsigned char*, int, int);
    kernel_t kernel = qovimage_flipy_tf;
    switch (kind) {
    case _intl_transpose: kernel = qovimage_transpose_tf; break;
    case _intl_rotcw: kernel = qovimage_rotcw_tf; break;
    case _intl_rotccw: kernel = qovimage_rotccw_tf; break;
    case _intl_flipx: kernel = qovimage_flipx_tf; break;
    case _intl_flipy: kernel = qovimage_flipy_tf; break;
    }
    // These three swap the sides: a 3 x 2 image turned clockwise comes out 2 x 3.
    const bool turned = (kind == _intl_transpose || kind == _intl_rotcw || kind == _intl_rotccw);
    qovimage out;
    if (data == nullptr) return out;
    // Left unfilled because the kernel writes every output pixel; the work size is the source
    // pixel count, which equals the output's.
    if (out._intl_reshape_unfilled(turned ? Ny : Nx, turned ? Nx : Ny) != qovimage_success)
        return out;
    imglib4::threaded_execute(kernel, (long)Nx * Ny, out.data, (const unsigned char*)data, Nx, Ny);
    return out;
}

qovimage qovimage::transpose() const { return _intl_transformed(_intl_transpose); }
qovimage qovimage::rotcw() const { return _intl_transformed(_intl_rotcw); }
qovimage qovimage::rotccw() const { return _intl_transformed(_intl_rotccw); }
qovimage qovimage::flipx() const { return _intl_transformed(_intl_flipx); }
qovimage qovimage::flipy() const { return _intl_transformed(_intl_flipy); }

qovfloatpixel qovimage::interpolate(float x, float y) const
{
    _intl_bilinear s;
    // The setup yields two columns, two rows and four weights, or false when the point lies too
    // far out; each corner is then read through get_fpixel, so a corner off the image contributes
    // zero.
    if (!_intl_bilinear_setup(x, y, Nx, Ny, &s)) return qovfloatpixel();
    return ((get_fpixel(s.i0, s.j0) * s.w00 + get_fpixel(s.i1, s.j0) * s.w10) +
            get_fpixel(s.i0, s.j1) * s.w01) +
           get_fpixel(s.i1, s.j1) * s.w11;
}

void qovimage_rescale_tf(int k, int n, qovimage* dst, const qovimage* src)
{
    _intl_rescale_tf<4>(k, n, dst->data, dst->Nx, dst->Ny, src->data, src->Nx, src->Ny);
}

qovimage qovimage::rescale(int w, int h) const
{
    qovimage out;
    // Every pixel is sampled from a non-empty source; an empty one leaves the result clear.
    const int r = (data != nullptr) ? out._intl_reshape_unfilled(w, h) : out.resize(w, h);
    // A side of 0 or less gives an empty image with success and zero work; only an allocation
    // failure prints and returns empty.
    if (r != qovimage_success) {
        std::puts("qovimage::rescale: error, could not allocate return image.");
        return out;
    }
    imglib4::threaded_execute(qovimage_rescale_tf, (long)out.Nx * out.Ny, &out, this);
    return out;
}

}  // namespace qov
