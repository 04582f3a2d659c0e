// Kerning pairs: measured by shaping when GPOS kerns, else read from the kern table's lists.

#include "font/builder/kerning.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "font/builder/ft_variation.hpp"
#include "font/builder/kerning_gpos.hpp"

namespace qov
{
namespace atlas
{

namespace
{

uint16_t read16(const unsigned char* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// A code point of the set and the glyph FreeType maps it to; sorted by glyph.
struct mapped
{
    uint32_t glyph;
    uint32_t codepoint;
    bool operator<(const mapped& o) const
    {
        return glyph != o.glyph ? glyph < o.glyph : codepoint < o.codepoint;
    }
};

// Pairs of one format-0 subtable at p (bytes up to end), amounts from FreeType.
status kern_subtable_pairs(FT_Face face, const unsigned char* p, const unsigned char* end,
                           const std::vector<mapped>& by_glyph, int32_t typeface,
                           qovarray<kern_pair>* out)
{
    const long declared = read16(p);
    const long room = (long)(end - p - 8) / 6;
    const long pairs = std::min(declared, room);
    for (long k = 0; k < pairs; k++) {
        const unsigned char* e = p + 8 + 6 * k;
        const mapped left{read16(e), 0}, right{read16(e + 2), 0};
        auto l = std::lower_bound(by_glyph.begin(), by_glyph.end(), left);
        if (l == by_glyph.end() || l->glyph != left.glyph) continue;
        auto r0 = std::lower_bound(by_glyph.begin(), by_glyph.end(), right);
        if (r0 == by_glyph.end() || r0->glyph != right.glyph) continue;
        FT_Vector v;
        if (FT_Get_Kerning(face, left.glyph, right.glyph, FT_KERNING_UNFITTED, &v) != 0 ||
            v.x == 0)
            continue;
        for (; l != by_glyph.end() && l->glyph == left.glyph; ++l)
            for (auto r = r0; r != by_glyph.end() && r->glyph == right.glyph; ++r)
                if (out->append(kern_pair{typeface, l->codepoint, r->codepoint, (int32_t)v.x}) !=
                    qovarray_success)
                    return status::no_memory;
    }
    return status::ok;
}

// The kern table: horizontal format-0 subtables that neither hold minima nor kern across.
status kern_table_pairs(FT_Face face, const uint32_t* codepoints, long n, int32_t typeface,
                        qovarray<kern_pair>* out)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
        return status::ok;
    std::unique_ptr<unsigned char[]> table(new (std::nothrow) unsigned char[length]);
    if (!table) return status::no_memory;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.get(), &length) != 0) return status::ok;
    const unsigned char* p = table.get();
    const unsigned char* end = p + length;
    if (read16(p) != 0) return status::ok;  // only the version FreeType reads
    std::vector<mapped> by_glyph;
    for (long i = 0; i < n; i++) {
        const FT_UInt g = FT_Get_Char_Index(face, codepoints[i]);
        if (g != 0) by_glyph.push_back({g, codepoints[i]});
    }
    std::sort(by_glyph.begin(), by_glyph.end());
    const long first = out->length;
    const int subtables = read16(p + 2);
    p += 4;
    for (int s = 0; s < subtables && end - p >= 14; s++) {
        const long declared_length = read16(p + 2);
        const int coverage = read16(p + 4);
        const long pairs = read16(p + 6);
        // A subtable of more than 10,921 pairs overflows its 16-bit length: trust the count.
        const long length_by_count = 14 + 6 * pairs;
        const long size = length_by_count > 0xFFFF ? length_by_count : declared_length;
        const bool usable = (coverage >> 8) == 0 && (coverage & 7) == 1;
        if (usable) {
            // Pairs only from the subtable's own bytes: the subtables walk the table once.
            const unsigned char* sub_end = p + std::min(std::max(size, 14L), (long)(end - p));
            const status st = kern_subtable_pairs(face, p + 6, sub_end, by_glyph, typeface, out);
            if (st != status::ok) return st;
        }
        if (size < 14 || size > end - p) break;
        p += size;
    }
    // Several subtables may list one pair: FreeType answers for the first, so keep one.
    kern_pair* b = out->data + first;
    kern_pair* e = out->data + out->length;
    std::sort(b, e, [](const kern_pair& x, const kern_pair& y) {
        return x.left != y.left ? x.left < y.left : x.right < y.right;
    });
    kern_pair* last = std::unique(b, e, [](const kern_pair& x, const kern_pair& y) {
        return x.left == y.left && x.right == y.right;
    });
    std::fill(last, e, kern_pair());
    out->length = first + (last - b);
    return status::ok;
}

}  // namespace

status collect_kerning(FT_Library library, FT_Face face, const face_spec& spec,
                       int32_t typeface, int32_t em64, const uint32_t* codepoints, long n,
                       qovarray<kern_pair>* out)
{
    // The readers keep their working lists in standard containers: an allocation that fails
    // there is this step's no_memory, never an exception out of the build.
    try {
        bool gpos_kerns = false;
        // HarfBuzz shapes at the design coordinates the face renders at.
        qovarray<axis_coordinate> coords;
        if (spec.variation != nullptr) {
            const status c = face_coordinates(library, face, &coords);
            if (c != status::ok) return c;
        }
        const status s =
            gpos_kerning(spec, coords, typeface, em64, codepoints, n, out, &gpos_kerns);
        if (s != status::ok || gpos_kerns) return s;
        return kern_table_pairs(face, codepoints, n, typeface, out);
    } catch (const std::bad_alloc&) {
        return status::no_memory;
    } catch (const std::length_error&) {
        return status::no_memory;
    }
}

}  // namespace atlas
}  // namespace qov
