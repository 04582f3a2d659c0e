// Area-filtered resizing of premultiplied RGBA into straight RGBA.

#include "font/builder/color_bitmap.hpp"

#include <algorithm>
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

// Weights are fixed point: one output pixel's weights along a side add up to `unit` (less at
// the source's edge), so two passes stay within 32 bits: 255 x unit x unit < 2^32.
const uint32_t unit_bits = 11;
const uint32_t unit = 1u << unit_bits;

// For each of the `out` output pixels of a side of n source pixels: the source pixels it
// covers, [o / scale, (o + 1) / scale) clipped to the source, from `first[o]`, with their shares
// of it in weights[o * most, ...), count[o] of them.
struct spans
{
    int32_t most = 0;  // weights an output pixel may have
    std::vector<int32_t> first, count;
    std::vector<uint32_t> weights;
};

void make_spans(int32_t n, int32_t out, double scale, spans* s)
{
    s->most = (int32_t)std::ceil(1.0 / scale) + 2;
    s->first.assign((size_t)out, 0);
    s->count.assign((size_t)out, 0);
    s->weights.assign((size_t)out * s->most, 0);
    for (int32_t o = 0; o < out; o++) {
        const double lo = o / scale, hi = (o + 1) / scale;
        int32_t i = (int32_t)std::floor(lo);
        s->first[o] = i;
        for (int32_t k = 0; i < n && i < hi && k < s->most; i++, k++) {
            const double a = lo > i ? lo : i, b = hi < i + 1 ? hi : i + 1;
            s->weights[(size_t)o * s->most + k] = (uint32_t)std::lround((b > a ? b - a : 0) * scale * unit);
            s->count[o] = k + 1;
        }
    }
}

}  // namespace

bool scale_premultiplied(const unsigned char* src, int32_t width, int32_t height, long pitch,
                         double scale, std::unique_ptr<unsigned char[]>* out)
{
    const int32_t w = scaled_side(width, scale), h = scaled_side(height, scale);
    out->reset(new (std::nothrow) unsigned char[(size_t)w * h * 4]);
    if (!*out || w == 0 || h == 0) return (bool)*out;
    spans xs, ys;
    std::vector<uint32_t> rows;  // every source row filtered across: w x 4 sums each
    try {
        make_spans(width, w, scale, &xs);
        make_spans(height, h, scale, &ys);
        rows.assign((size_t)w * 4 * height, 0);
    } catch (...) {  // std::vector's allocation failed
        out->reset();
        return false;
    }
    for (int32_t y = 0; y < height; y++) {
        const unsigned char* row = src + y * pitch;
        uint32_t* d = &rows[(size_t)y * w * 4];
        for (int32_t x = 0; x < w; x++, d += 4) {
            const unsigned char* p = row + 4L * xs.first[x];
            const uint32_t* wt = &xs.weights[(size_t)x * xs.most];
            for (int32_t k = 0; k < xs.count[x]; k++, p += 4)
                for (int c = 0; c < 4; c++) d[c] += wt[k] * p[c];
        }
    }
    const uint32_t full_bits = 2 * unit_bits;  // a whole output pixel's weight: unit x unit
    for (int32_t y = 0; y < h; y++) {
        const uint32_t* wt = &ys.weights[(size_t)y * ys.most];
        for (int32_t x = 0; x < w; x++) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int32_t k = 0; k < ys.count[y]; k++) {
                const uint32_t* r = &rows[((size_t)(ys.first[y] + k) * w + x) * 4];
                for (int c = 0; c < 4; c++) sum[c] += wt[k] * r[c];
            }
            // Rounded to nearest: alpha from the premultiplied sum, colour made straight.
            unsigned char* o = out->get() + ((size_t)y * w + x) * 4;
            const uint64_t alpha = ((uint64_t)sum[3] + (1u << (full_bits - 1))) >> full_bits;
            o[3] = (unsigned char)(alpha > 255 ? 255 : alpha);
            for (int c = 0; c < 3; c++) {
                const uint64_t v =
                    sum[3] == 0 ? 0 : ((uint64_t)sum[c] * 255 + sum[3] / 2) / sum[3];
                o[c] = (unsigned char)(v > 255 ? 255 : v);
            }
        }
    }
    return true;
}

}  // namespace atlas
}  // namespace qov
