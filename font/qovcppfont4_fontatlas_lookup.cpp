// Lookups of the font atlas: code point and typeface to range, entry and slot, and from there to
// the glyph's metrics or its mask cut back out of the texture.

#include <climits>

#include "font/qovcppfont4_fontatlas.hpp"

namespace qov
{
namespace font4
{

int qovfontatlas::getgrindex(uint32_t c, int32_t typeface, int* rangeindex, int* glyphindex,
                             int* slot) const
{
    if (rangeindex != nullptr) *rangeindex = -1;
    if (glyphindex != nullptr) *glyphindex = -1;
    if (slot != nullptr) *slot = -1;
    for (long i = 0; i < ranges.length; i++) {
        const qovfontatlas_glyphrange& r = ranges[i];
        if (r.typefacetype != typeface) continue;
        if (c < (uint32_t)r.charindmin || c >= (uint32_t)r.charindmax) continue;
        const uint32_t gi = c - (uint32_t)r.charindmin;
        if (rangeindex != nullptr) *rangeindex = (int)i;
        // A range read from a file may hold fewer slots than code points: those have no slot.
        if (glyphindex != nullptr) *glyphindex = gi <= (uint32_t)INT_MAX ? (int)gi : -1;
        if (slot != nullptr) *slot = (long)gi < r.slots.length ? r.slots[gi] : -1;
        return 1;
    }
    return 0;
}

qovglyphmetrics qovfontatlas::getglyphmetrics(uint32_t c, int32_t typeface) const
{
    qovglyphmetrics m;
    m.haschar = glyph_missing;
    int ri = -1, gi = -1;
    getgrindex(c, typeface, &ri, &gi, nullptr);
    if (ri < 0 || ri >= ranges.length || gi < 0 || gi >= ranges[ri].gmetrics.length) return m;
    return ranges[ri].gmetrics[gi];
}

qovbitplane qovfontatlas::getglyphrangeglyph(int rangeindex, int glyphindex) const
{
    if (rangeindex < 0 || rangeindex >= ranges.length) return qovbitplane();
    const qovfontatlas_glyphrange& r = ranges[rangeindex];
    if (glyphindex < 0 || glyphindex >= r.gmetrics.length || glyphindex >= r.slots.length)
        return qovbitplane();
    const qovglyphmetrics& m = r.gmetrics[glyphindex];
    const int32_t slot = r.slots[glyphindex];
    if (m.haschar != glyph_rendered || slot < 0 || Ncols <= 0) return qovbitplane();
    const long cx = (long)(slot % Ncols) * TNx;
    const long cy = (long)(slot / Ncols) * TNy;
    const long x1 = cx + m.width, y1 = cy + m.height;
    if (cx > INT_MAX || cy > INT_MAX || x1 > INT_MAX || y1 > INT_MAX || cx < 0 || cy < 0)
        return qovbitplane();
    return texture_to_bitplane(&texture, (int)cx, (int)cy, (int)x1, (int)y1);
}

qovbitplane qovfontatlas::getglyph(uint32_t c, int32_t typeface) const
{
    int ri = -1, gi = -1;
    getgrindex(c, typeface, &ri, &gi, nullptr);
    return getglyphrangeglyph(ri, gi);
}

qovbitplane qovfontatlas::getglyph(long) const { return qovbitplane(); }

// Size of the region [x0, x1) x [y0, y1) clipped at the image's right and bottom edges; 0 x 0
// for a null image or an origin left of or above the image, which is rejected rather than read.
static void _local_region_size(const qovimage* image, int x0, int y0, int x1, int y1, long* w,
                               long* h)
{
    *w = 0;
    *h = 0;
    if (image == nullptr || x0 < 0 || y0 < 0) return;
    long rw = (long)x1 - x0, rh = (long)y1 - y0;
    if (rw > (long)image->Nx - x0) rw = (long)image->Nx - x0;
    if (rh > (long)image->Ny - y0) rh = (long)image->Ny - y0;
    if (rw > 0 && rh > 0) {
        *w = rw;
        *h = rh;
    }
}

qovbitplane texture_to_bitplane(const qovimage* image, int x0, int y0, int x1, int y1)
{
    qovbitplane plane;
    long w = 0, h = 0;
    _local_region_size(image, x0, y0, x1, y1, &w, &h);
    if (w == 0 || plane.resize((int)w, (int)h) != qovimage_success) return plane;
    threaded_execute(texture_to_bitplane_tf, w * h, image, &plane, x0, y0, x1, y1);
    return plane;
}

void texture_to_bitplane_tf(int k, int n, const qovimage* image, qovbitplane* plane, int x0,
                            int y0, int x1, int y1)
{
    long w = 0, h = 0;
    _local_region_size(image, x0, y0, x1, y1, &w, &h);
    if (w == 0 || plane == nullptr || plane->Nx != w || plane->Ny != h) return;
    const long total = w * h;
    long a = 0, b = 0;
    _intl_share(k, n, total, 1, &a, &b);
    long px = a % w, py = a / w;
    for (long i = a; i < b; i++) {
        const long src = 4 * ((x0 + px) + (y0 + py) * (long)image->Nx);
        plane->data[i] = image->data[src] != 0 ? 255 : 0;
        if (++px == w) {
            px = 0;
            py++;
        }
    }
}

}  // namespace font4
}  // namespace qov
