// Atlas records in memory and the grid steps of building one.

#include "font/qovcppfont4_fontatlas.hpp"
#include "font/qovcppfont4_glyphrange.hpp"

#include <climits>
#include <cstdio>

#include "imglib/qovcppimglib4_qovpixel.hpp"

namespace qov
{
namespace font4
{

// Widths tried in turn: the narrow one first, the wide one when the narrow layout would be taller
// than 2048 pixels. TNx may not exceed the narrow width, so at least one cell fits in each row of
// either width.
static const int _localtexturewidth = 1024;
static const int _localwidetexturewidth = 2048;

void qovfontatlas_glyphrange::print(int) const
{
    std::puts("qovfontatlas_glyphrange {");
    std::printf("  charheight: %d\n", charheight);
    std::printf("  typefacetype: %d\n", typefacetype);
    std::printf("  charindmin: %d\n", charindmin);
    std::printf("  charindmax: %d\n", charindmax);
    gstats.print();
    fmetrics.print();
    std::puts("}");
}

bool qovfontatlas_glyphrange::operator==(const qovfontatlas_glyphrange& o) const
{
    return charheight == o.charheight && typefacetype == o.typefacetype &&
           charindmin == o.charindmin && charindmax == o.charindmax && slots == o.slots &&
           gmetrics == o.gmetrics && gstats == o.gstats && fmetrics == o.fmetrics;
}

void qovfontatlas::addglyph(long slot, const qovbitplane& mask)
{
    // A grid not yet sized by buildfontatlas_setsizes has Ncols 0; returning here avoids a
    // division by zero.
    if (Ncols <= 0 || slot < 0) return;
    const long column = slot % Ncols;
    const long row = slot / Ncols;
    const long x = column * TNx;
    const long y = row * TNy;
    // Slot positions are computed in long, so a huge slot is dropped instead of wrapping to a
    // negative int origin.
    if (x > INT_MAX || y > INT_MAX) return;  // wholly outside any texture
    texture.apply_bitplane_mask((int)x, (int)y, &mask, qovpixel(255, 255, 255, 255), 1);
}

void qovfontatlas::print(int) const
{
    std::puts("qovfontatlas {");
    std::printf("  charheight: %d\n", charheight);
    std::printf("  Nrows: %d\n", Nrows);
    std::printf("  Ncols: %d\n", Ncols);
    std::printf("  Nglyphs: %d\n", Nglyphs);
    std::printf("  Nfilled: %d\n", Nfilled);
    std::printf("  Nranges: %d\n", (int)ranges.size());
    std::printf("  TNx: %d\n", TNx);
    std::printf("  TNy: %d\n", TNy);
    std::printf("  use_nochar: %d\n", (int)use_nochar);
    std::printf("  texture:(%d x %d)\n", texture.Nx, texture.Ny);
    rendercontrol.print();
    std::puts("}");
}

// Rows needed for Nglyphs slots at Ncols a row: always one more than the whole quotient.
static long _localrows(long nglyphs, long ncols) { return nglyphs / ncols + 1; }

int buildfontatlas_setsizes(qovfontatlas* atlas)
{
    if (atlas == nullptr) return qovfont4_failure;
    if (atlas->TNx <= 0 || atlas->TNx > _localtexturewidth || atlas->TNy <= 0 ||
        atlas->Nglyphs < 0) {
        std::printf("buildfontatlas_setsizes: Error: glyph cells of %d x %d pixels cannot be "
                    "laid out in a texture %d pixels wide.\n",
                    atlas->TNx, atlas->TNy, _localtexturewidth);
        return qovfont4_failure;
    }
    long width = _localtexturewidth;
    // Example: TNx 40 gives 1024 / 40 = 25 columns; 300 glyphs then need 300 / 25 + 1 = 13 rows,
    // and with TNy 48 the height is 624, so the narrow width is kept.
    long ncols = width / atlas->TNx;
    long nrows = _localrows(atlas->Nglyphs, ncols);
    long height = nrows * atlas->TNy;
    // The wide layout replaces the narrow one whenever the narrow one is too tall, and its height
    // is not checked against 2048 again.
    if (height > _localwidetexturewidth) {
        width = _localwidetexturewidth;
        ncols = width / atlas->TNx;
        nrows = _localrows(atlas->Nglyphs, ncols);
        height = nrows * atlas->TNy;
    }
    // Rasters address their bytes with 32-bit indices.
    if (height > INT_MAX / (4 * width) || atlas->texture.resize((int)width, (int)height) != 0) {
        std::printf("buildfontatlas_setsizes: Error: could not allocate a texture of %ld x %ld "
                    "pixels.\n",
                    width, height);
        return qovfont4_failure;
    }
    // The grid is stored only after the texture was resized, so a failure leaves Ncols and Nrows
    // as they were.
    atlas->Ncols = (int32_t)ncols;
    atlas->Nrows = (int32_t)nrows;
    return qovfont4_success;
}

void buildfontatlas_addrange(const qovglyphrange& r, qovfontatlas_glyphrange& t,
                             qovfontatlas* atlas)
{
    t.charheight = r.charheight;
    t.typefacetype = r.typefacetype;
    t.charindmin = (int32_t)r.charindmin;
    t.charindmax = (int32_t)r.charindmax;
    const long n = r.gmetrics.size();
    t.slots.resize(n);
    t.gmetrics = r.gmetrics;
    t.gstats = r.gstats;
    t.fmetrics = r.fmetrics;
    // Bounded by slots too, because the resize above may have left it shorter than n.
    for (long i = 0; i < n && i < t.slots.size(); i++) {
        if (r.gmetrics[i].haschar == glyph_rendered) {
            // Rendered glyphs take consecutive slots starting from the atlas's running count,
            // shared across every range added.
            const int32_t slot = atlas->Nfilled;
            // A rendered glyph without a plane still takes its slot and bumps Nfilled; its cell
            // stays transparent.
            if (i < r.gplanes.size()) atlas->addglyph(slot, r.gplanes[i]);
            t.slots[i] = slot;
            atlas->Nfilled += 1;
        } else {
            // -1 marks whitespace or control codes that draw nothing; 0 points a missing printable
            // glyph at the no-char cell.
            t.slots[i] = font4_whitespacenochar(r.charindmin + (uint32_t)i) ? -1 : 0;
        }
    }
    atlas->ranges.append(t);
}

}  // namespace font4
}  // namespace qov
