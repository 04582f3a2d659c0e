/*
 * Builds per-face lookup tables from an atlas's glyph ranges and kerning list, then answers glyph
 * and kerning queries from them. build gives each face a span list sorted by first code point, a
 * direct table for code points below 128, and the bounds of its slice of the kerning table. The
 * index keeps range indices and kerning offsets, so find and kerning must get the atlas build
 * read. Where ranges overlap, the range earliest in the atlas's list wins in both the table and
 * the span search.
 */
#include "font/text/glyph_index.hpp"

#include <algorithm>

namespace qov
{
namespace text
{

atlas::status glyph_index::build(const atlas::atlas& a)
{
    const font4::qovfontatlas& base = a.base;
    for (int f = 0; f < face_count; f++) {
        long n = 0;
        for (long r = 0; r < base.ranges.length; r++)
            if (base.ranges[r].typefacetype == f) n++;
        if (spans[f].resize(n) != qovarray_success) return atlas::status::no_memory;
        long k = 0;
        for (long r = 0; r < base.ranges.length; r++) {
            const font4::qovfontatlas_glyphrange& g = base.ranges[r];
            if (g.typefacetype != f) continue;
            spans[f][k].lo = (uint32_t)g.charindmin;
            spans[f][k].hi = (uint32_t)g.charindmax;
            spans[f][k].range = (int32_t)r;
            k++;
        }
        // Stable: where ranges overlap, the first in the file wins, as in the atlas's own lookup.
        std::stable_sort(spans[f].data, spans[f].data + n,
                         [](const span& x, const span& y) { return x.lo < y.lo; });
        for (uint32_t c = 0; c < 128; c++) {
            ascii[f][c] = -1;
            // Ranges are scanned in file order and the scan stops at the first one covering c
            // (charindmax is exclusive), so the lowest range index wins, as in the span search.
            for (long r = 0; r < base.ranges.length && ascii[f][c] < 0; r++) {
                const font4::qovfontatlas_glyphrange& g = base.ranges[r];
                if (g.typefacetype == f && c >= (uint32_t)g.charindmin &&
                    c < (uint32_t)g.charindmax)
                    ascii[f][c] = (int32_t)r;
            }
        }
        const atlas::kern_pair* kb = a.kerning.data;
        const atlas::kern_pair* ke = kb + a.kerning.length;
        // The binary searches here and in kerning assume a.kerning is ordered by typeface, then
        // left, then right code point.
        auto lo = std::lower_bound(
            kb, ke, f, [](const atlas::kern_pair& p, int32_t t) { return p.typeface < t; });
        auto hi = std::upper_bound(
            kb, ke, f, [](int32_t t, const atlas::kern_pair& p) { return t < p.typeface; });
        kern_begin[f] = lo - kb;
        kern_end[f] = hi - kb;
    }
    return atlas::status::ok;
}

bool glyph_index::has_face(int32_t typeface) const
{
    return typeface >= 0 && typeface < face_count && spans[typeface].length > 0;
}

bool glyph_index::find(const atlas::atlas& a, uint32_t c, int32_t typeface, glyph_ref* out) const
{
    if (typeface < 0 || typeface >= face_count) return false;
    int32_t r = -1;
    if (c < 128) {
        r = ascii[typeface][c];
    } else {
        // Last span starting at or below c; overlapping earlier spans are checked too.
        const qovarray<span>& s = spans[typeface];
        // i counts the spans whose lo is at most c. Example: spans [0x100,0x200) of range 3 and
        // [0x150,0x160) of range 1 with c = 0x155 give i = 2; both cover c, so r = 1.
        long i = std::upper_bound(s.data, s.data + s.length, c,
                                  [](uint32_t v, const span& x) { return v < x.lo; }) -
                 s.data;
        for (long k = 0; k < i; k++)
            if (c < s[k].hi && (r < 0 || s[k].range < r)) r = s[k].range;
    }
    if (r < 0) return false;
    const font4::qovfontatlas_glyphrange& g = a.base.ranges[r];
    const uint32_t gi = c - (uint32_t)g.charindmin;
    // A range may cover c without a record for it; that counts as not found.
    if ((long)gi >= g.gmetrics.length) return false;
    out->metrics = &g.gmetrics[gi];
    out->slot = (long)gi < g.slots.length ? g.slots[gi] : -1;
    return true;
}

int32_t glyph_index::kerning(const atlas::atlas& a, int32_t typeface, uint32_t left,
                             uint32_t right) const
{
    if (typeface < 0 || typeface >= face_count) return 0;
    const atlas::kern_pair* b = a.kerning.data + kern_begin[typeface];
    const atlas::kern_pair* e = a.kerning.data + kern_end[typeface];
    // The searched value is unused; the comparator orders by (left, right) alone.
    const atlas::kern_pair* p =
        std::lower_bound(b, e, 0, [left, right](const atlas::kern_pair& k, int) {
            return k.left < left || (k.left == left && k.right < right);
        });
    if (p == e || p->left != left || p->right != right) return 0;
    const int64_t v = p->amount64;  // 64-bit: negating or rounding the int32 extremes
    // 26.6 to whole pixels: 96 gives (96+32)/64 = 2, -96 gives -2, and 95 gives 1.
    return (int32_t)(v >= 0 ? (v + 32) / 64 : -((-v + 32) / 64));
}

}  // namespace text
}  // namespace qov
