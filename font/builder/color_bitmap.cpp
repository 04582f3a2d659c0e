// Area-filtered resizing of premultiplied RGBA into straight RGBA.

#include "font/builder/color_bitmap.hpp"

#include <cmath>
#include <new>
#include <vector>

namespace qov
{
namespace atlas
{

int32_t scaled_side(int32_t n, double scale)
{
    if (n <= 0) return 0;
    // A hair under a whole number still counts as that number: 109 * (32 / 109.0) is 32.
    const double s = std::ceil(n * scale - 1e-9);
    return s < 1 ? 1 : (int32_t)s;
}

namespace
{

// Source pixel `first` on, with the share of it (0-1) that lies in one output pixel.
struct span
{
    int32_t first = 0;
    std::vector<double> share;
};

// For each of the `out` output pixels of a side of n source pixels: the source pixels it
// covers, [o / scale, (o + 1) / scale) clipped to the source, and how much of each.
std::vector<span> spans(int32_t n, int32_t out, double scale)
{
    std::vector<span> r((size_t)out);
    for (int32_t o = 0; o < out; o++) {
        const double lo = o / scale, hi = (o + 1) / scale;
        int32_t i = (int32_t)std::floor(lo);
        r[o].first = i;
        for (; i < n && i < hi; i++) {
            const double a = lo > i ? lo : i, b = hi < i + 1 ? hi : i + 1;
            r[o].share.push_back(b > a ? b - a : 0);
        }
    }
    return r;
}

unsigned char byte_of(double v)
{
    const double r = std::floor(v + 0.5);
    return (unsigned char)(r < 0 ? 0 : r > 255 ? 255 : r);
}

}  // namespace

bool scale_premultiplied(const unsigned char* src, int32_t width, int32_t height, long pitch,
                         double scale, std::unique_ptr<unsigned char[]>* out)
{
    const int32_t w = scaled_side(width, scale), h = scaled_side(height, scale);
    out->reset(new (std::nothrow) unsigned char[(size_t)w * h * 4]);
    if (!*out || w == 0 || h == 0) return (bool)*out;
    std::vector<span> xs, ys;
    std::vector<double> rows;  // one source row filtered across: w x 4
    try {
        xs = spans(width, w, scale);
        ys = spans(height, h, scale);
        rows.assign((size_t)w * 4 * height, 0.0);
    } catch (...) {  // std::vector's allocation failed
        out->reset();
        return false;
    }
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < w; x++) {
            double* d = &rows[((size_t)y * w + x) * 4];
            for (size_t k = 0; k < xs[x].share.size(); k++) {
                const unsigned char* p = src + y * pitch + 4L * (xs[x].first + (long)k);
                for (int c = 0; c < 4; c++) d[c] += xs[x].share[k] * p[c];
            }
        }
    const double area = scale * scale;  // output pixels per source pixel, both ways
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            double sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < ys[y].share.size(); k++) {
                const double* r = &rows[((size_t)(ys[y].first + k) * w + x) * 4];
                for (int c = 0; c < 4; c++) sum[c] += ys[y].share[k] * r[c];
            }
            unsigned char* o = out->get() + ((size_t)y * w + x) * 4;
            const double alpha = sum[3] * area;
            for (int c = 0; c < 3; c++) o[c] = alpha > 0 ? byte_of(sum[c] * area * 255 / alpha) : 0;
            o[3] = byte_of(alpha);
        }
    return true;
}

}  // namespace atlas
}  // namespace qov
