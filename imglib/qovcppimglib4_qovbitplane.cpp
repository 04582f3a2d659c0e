/*
 * Implements qovbitplane, a raster of one byte per pixel whose storage goes through the shared
 * raster helpers with bpp 1. Copying reshapes without zero fill and then copies the whole plane;
 * moving hands the buffer over and empties the source. Fill, rescale, stamping and the five
 * transforms pass a kernel to threaded_execute with the pixel count as the work. When storage
 * cannot be had, the methods that build a new plane return an empty one.
 */
#include "imglib/qovcppimglib4_qovbitplane.hpp"

#include <cstdio>
#include <cstring>

namespace qov
{

using namespace imglib4;

qovbitplane::qovbitplane() : width(Nx), height(Ny) {}

qovbitplane::~qovbitplane() { _intl_release(); }

qovbitplane::qovbitplane(const qovbitplane& other) : width(Nx), height(Ny)
{
    _intl_copy_from(other);
}

qovbitplane::qovbitplane(qovbitplane&& other) noexcept
    : Nx(other.Nx), Ny(other.Ny), data(other.data), width(Nx), height(Ny)
{
    // other is left empty, so its destructor frees nothing.
    other.Nx = other.Ny = 0;
    other.data = nullptr;
}

qovbitplane& qovbitplane::operator=(const qovbitplane& other)
{
    // When reshaping fails, this plane keeps its old size and pixels.
    if (this != &other) _intl_copy_from(other);
    return *this;
}

qovbitplane& qovbitplane::operator=(qovbitplane&& other) noexcept
{
    if (this == &other) return *this;
    _intl_release();
    Nx = other.Nx;
    Ny = other.Ny;
    data = other.data;
    other.Nx = other.Ny = 0;
    other.data = nullptr;
    return *this;
}

void qovbitplane::_intl_release() { _intl_raster_release(&data, &Nx, &Ny); }

int qovbitplane::_intl_reshape_unfilled(int w, int h)
{
    // Storage without zero fill, for callers that overwrite every byte.
    return _intl_raster_resize(&data, &Nx, &Ny, w, h, 1, false);
}

void qovbitplane::_intl_copy_from(const qovbitplane& other)
{
    // After the reshape both planes have the same size, so the copy from (0, 0) covers every
    // pixel. An empty other empties this plane, and the copy then does nothing on the null buffer.
    if (_intl_reshape_unfilled(other.Nx, other.Ny) == qovimage_success)
        qovimage_plane_copy(data, 0, 1, Nx, Ny, other.data, 0, 1, other.Nx, other.Ny, 0, 0);
}

int qovbitplane::resize(int w, int h)
{
    return _intl_raster_resize(&data, &Nx, &Ny, w, h, 1, true);
}

unsigned char qovbitplane::get(int x, int y) const
{
    // Out-of-range reads give 0; out-of-range writes fail and change nothing.
    if (x < 0 || y < 0 || x >= Nx || y >= Ny) return 0;
    return data[x + (long)y * Nx];
}

int qovbitplane::set(int x, int y, unsigned char v)
{
    if (x < 0 || y < 0 || x >= Nx || y >= Ny) return qovimage_failure;
    data[x + (long)y * Nx] = v;
    return qovimage_success;
}

// Maps 0..255 to 0..1. setf maps back through the clamped byte conversion, so 0.5 gives 127.
float qovbitplane::getf(int x, int y) const { return (float)(get(x, y) / 255.0); }

int qovbitplane::setf(int x, int y, float f) { return set(x, y, _intl_float_to_byte((double)f)); }

void qovbitplane_setall_tf(int k, int n, qovbitplane* p, unsigned char v)
{
    long a, b;
    // Worker k gets the byte range [a, b) of the whole plane and fills it with one memset.
    _intl_kernel_share(k, n, (long)p->Nx * p->Ny, &a, &b);
    if (b > a) std::memset(p->data + a, v, (size_t)(b - a));
}

void qovbitplane::setall(unsigned char v)
{
    if (data == nullptr) return;
    imglib4::threaded_execute(qovbitplane_setall_tf, (long)Nx * Ny, this, v);
}

void qovbitplane::clear() { setall(0); }

float qovbitplane::interpolate(float x, float y) const
{
    _intl_bilinear s;
    if (!_intl_bilinear_setup(x, y, Nx, Ny, &s)) return 0.0f;
    // With a 2 x 1 plane holding 0 and 255, (0.5, 0) takes both pixels with weight 0.5 and gives
    // 0.5. The y fraction is 0 because the single row is also the last.
    return getf(s.i0, s.j0) * s.w00 + getf(s.i1, s.j0) * s.w10 + getf(s.i0, s.j1) * s.w01 +
           getf(s.i1, s.j1) * s.w11;
}

void qovbitplane_rescale_tf(int k, int n, qovbitplane* dst, const qovbitplane* src)
{
    _intl_rescale_tf<1>(k, n, dst->data, dst->Nx, dst->Ny, src->data, src->Nx, src->Ny);
}

qovbitplane qovbitplane::rescale(int w, int h) const
{
    qovbitplane out;
    // Every pixel is sampled from a non-empty source; an empty one leaves the result zero.
    const int r = (data != nullptr) ? out._intl_reshape_unfilled(w, h) : out.resize(w, h);
    // A failed resize leaves out empty, and that is what the caller gets.
    if (r != qovimage_success) {
        std::puts("qovimage::rescale: error, could not allocate return image.");
        return out;
    }
    imglib4::threaded_execute(qovbitplane_rescale_tf, (long)out.Nx * out.Ny, &out, this);
    return out;
}

qovbitplane qovbitplane::subimage(int x0, int y0, int x1, int y1) const
{
    qovbitplane out;
    // The size is computed in long before narrowing, and a negative extent gives an empty plane.
    // out is zero-filled, so parts off the source stay 0: subimage(8, 8, 12, 12) of a 10 x 10
    // plane is 4 x 4 with only its top-left 2 x 2 copied.
    if (out.resize((int)((long)x1 - x0), (int)((long)y1 - y0)) != qovimage_success) return out;
    qovimage_plane_copy(out.data, 0, 1, out.Nx, out.Ny, data, 0, 1, Nx, Ny, x0, y0);
    return out;
}

void qovimage_apply_bitplane_tf(int k, int n, qovbitplane* dst, const qovbitplane* src, int x0,
                                int y0)
{
    const _intl_stamprect r = _intl_clip_stamp(dst->Nx, dst->Ny, src->Nx, src->Ny, x0, y0);
    _intl_kernel_rows(k, n, r.w, r.h, [&](int v, int u0, int u1) {
        unsigned char* d = dst->data + (long)(r.dy + v) * dst->Nx + r.dx;
        const unsigned char* s = src->data + (long)(r.sy + v) * src->Nx + r.sx;
        // Each pixel keeps the larger of the two bytes, so a stamp never lowers a destination
        // value.
        for (int u = u0; u < u1; u++) d[u] = (s[u] > d[u]) ? s[u] : d[u];
    });
}

int qovbitplane::apply_bitplane(int x0, int y0, const qovbitplane* src)
{
    // A null source is an error, but an empty plane on either side is a successful no-op.
    if (src == nullptr) return qovimage_failure;
    if (data == nullptr || src->data == nullptr) return qovimage_success;
    const _intl_stamprect r = _intl_clip_stamp(Nx, Ny, src->Nx, src->Ny, x0, y0);
    imglib4::threaded_execute(qovimage_apply_bitplane_tf, (long)r.w * r.h, this, src, x0, y0);
    return qovimage_success;
}

void qovbitplane_transpose_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                              int Ny)
{
    _intl_transform_tf<1>(k, n, _intl_transpose, dst, src, Nx, Ny);
}

void qovbitplane_rotcw_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                          int Ny)
{
    _intl_transform_tf<1>(k, n, _intl_rotcw, dst, src, Nx, Ny);
}

void qovbitplane_rotccw_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                           int Ny)
{
    _intl_transform_tf<1>(k, n, _intl_rotccw, dst, src, Nx, Ny);
}

void qovbitplane_flipx_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                          int Ny)
{
    _intl_transform_tf<1>(k, n, _intl_flipx, dst, src, Nx, Ny);
}

void qovbitplane_flipy_tf(int k, int n, unsigned char* dst, const unsigned char* src, int Nx,
                          int Ny)
{
    _intl_transform_tf<1>(k, n, _intl_flipy, dst, src, Nx, Ny);
}

qovbitplane qovbitplane::_intl_transformed(_intl_transformkind kind) const
{
    typedef void (*kernel_t)(int, int, unsigned char*, const unsigned char*, int, int);
    // kernel starts as the flipy kernel so it is set even for a kind outside the switch.
    kernel_t kernel = qovbitplane_flipy_tf;
    switch (kind) {
    case _intl_transpose: kernel = qovbitplane_transpose_tf; break;
    case _intl_rotcw: kernel = qovbitplane_rotcw_tf; break;
    case _intl_rotccw: kernel = qovbitplane_rotccw_tf; break;
    case _intl_flipx: kernel = qovbitplane_flipx_tf; break;
    case _intl_flipy: kernel = qovbitplane_flipy_tf; break;
    }
    // Transpose and the quarter turns swap the sides. A 3 x 2 plane turned clockwise gives 2 x 3,
    // and source (0, 0) lands at destination index (Ny - 1 - 0) + 0 * Ny = 1, the top-right pixel.
    const bool turned = (kind == _intl_transpose || kind == _intl_rotcw || kind == _intl_rotccw);
    qovbitplane out;
    if (data == nullptr) return out;
    if (out._intl_reshape_unfilled(turned ? Ny : Nx, turned ? Nx : Ny) != qovimage_success)
        return out;
    imglib4::threaded_execute(kernel, (long)Nx * Ny, out.data, (const unsigned char*)data, Nx, Ny);
    return out;
}

qovbitplane qovbitplane::transpose() const { return _intl_transformed(_intl_transpose); }
qovbitplane qovbitplane::rotcw() const { return _intl_transformed(_intl_rotcw); }
qovbitplane qovbitplane::rotccw() const { return _intl_transformed(_intl_rotccw); }
qovbitplane qovbitplane::flipx() const { return _intl_transformed(_intl_flipx); }
qovbitplane qovbitplane::flipy() const { return _intl_transformed(_intl_flipy); }

}  // namespace qov
