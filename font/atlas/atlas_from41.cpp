// A 4.1 atlas seen as a 4.2 one: grid cells as rectangles, face facts from the ranges.

#include "font/atlas/atlas_from41.hpp"

#include <cstdint>

namespace qov
{
namespace atlas
{

namespace
{

bool fits_int32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// v whole pixels as 26.6; false when that leaves int32.
bool to_64ths(int32_t v, int32_t* out)
{
    const int64_t scaled = (int64_t)v * 64;
    if (!fits_int32(scaled)) return false;
    *out = (int32_t)scaled;
    return true;
}

// FreeType's rounding of a point size to 26.6 pixels at 100 dpi.
bool em_from_points(int32_t charheight, int32_t* em64)
{
    const int64_t em = ((int64_t)charheight * 64 * 100 + 36) / 72;
    if (!fits_int32(em)) return false;
    *em64 = (int32_t)em;
    return true;
}

// One face per typeface that has a range, in typeface order, from its first range.
status faces_from_ranges(const font4::qovfontatlas& b, qovarray<face_info>* faces)
{
    face_info found[4];
    bool present[4] = {};
    long count = 0;
    for (long i = 0; i < b.ranges.size(); i++) {
        const font4::qovfontatlas_glyphrange& r = b.ranges[i];
        if (r.typefacetype < 0 || r.typefacetype > 3) return status::corrupt;
        if (present[r.typefacetype]) continue;
        face_info& f = found[r.typefacetype];
        f.typeface = r.typefacetype;
        if (!to_64ths(r.fmetrics.ascender, &f.ascender64) ||
            !to_64ths(r.fmetrics.descender, &f.descender64) ||
            !to_64ths(r.fmetrics.height, &f.lineheight64))
            return status::corrupt;
        present[r.typefacetype] = true;
        count++;
    }
    if (faces->resize(count) != qovarray_success) return status::no_memory;
    long k = 0;
    for (int t = 0; t < 4; t++)
        if (present[t]) (*faces)[k++] = found[t];
    return status::ok;
}

void cut_to_cell(rect* r, int32_t width, int32_t height, int32_t cellw, int32_t cellh)
{
    r->w = width < cellw ? width : cellw;
    r->h = height < cellh ? height : cellh;
}

// Cell corners for slots [0, Nfilled), sized by the glyph that owns each slot.
status rects_from_grid(const font4::qovfontatlas& b, qovarray<rect>* rects)
{
    const int32_t n = b.Nfilled;
    if (n < 0) return status::corrupt;
    if (n > 0 && (b.Ncols <= 0 || b.TNx <= 0 || b.TNy <= 0)) return status::corrupt;
    // Every cell must start inside the texture (validate checks each rectangle): a count that
    // puts the last row below it, or the first row's last cell beyond it, is refused before
    // anything is allocated for it. A few hundred bytes once asked for 13 GB of rectangles.
    if (n > 0) {
        const int64_t lastrow = (int64_t)(n - 1) / b.Ncols;
        const int64_t lastcol = (int64_t)(n < b.Ncols ? n : b.Ncols) - 1;
        if (lastrow * b.TNy > b.texture.Ny || lastcol * b.TNx > b.texture.Nx)
            return status::corrupt;
    }
    if (rects->resize(n) != qovarray_success) return status::no_memory;
    for (int32_t s = 0; s < n; s++) {
        const int64_t x = (int64_t)(s % b.Ncols) * b.TNx, y = (int64_t)(s / b.Ncols) * b.TNy;
        if (!fits_int32(x) || !fits_int32(y)) return status::corrupt;
        (*rects)[s] = rect{(int32_t)x, (int32_t)y, 0, 0};
    }
    // Walked backwards, so that where two entries claim a slot the first one is left standing.
    for (long i = b.ranges.size() - 1; i >= 0; i--) {
        const font4::qovfontatlas_glyphrange& r = b.ranges[i];
        const long entries =
            r.slots.size() < r.gmetrics.size() ? r.slots.size() : r.gmetrics.size();
        for (long j = entries - 1; j >= 0; j--) {
            const int32_t slot = r.slots[j];
            const font4::qovglyphmetrics& g = r.gmetrics[j];
            if (g.haschar == font4::glyph_rendered && slot >= 0 && slot < n)
                cut_to_cell(&(*rects)[slot], g.width, g.height, b.TNx, b.TNy);
        }
    }
    if (b.use_nochar != 0 && n > 0)
        cut_to_cell(&(*rects)[0], b.nocharmetrics.width, b.nocharmetrics.height, b.TNx, b.TNy);
    return status::ok;
}

}  // namespace

status complete_from_41(atlas* a)
{
    a->version = 41;
    a->asked_unit = size_unit::points;
    a->mode = glyph_mode::mono;
    a->pack = pack_mode::grid;
    a->spread = 0;
    a->padding = 0;
    if (!em_from_points(a->base.charheight, &a->em64)) return status::corrupt;
    if (a->kerning.resize(0) != qovarray_success) return status::no_memory;
    const status s = faces_from_ranges(a->base, &a->faces);
    if (s != status::ok) return s;
    return rects_from_grid(a->base, &a->rects);
}

}  // namespace atlas
}  // namespace qov
