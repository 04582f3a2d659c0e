#ifndef QOVCPPFONT4_FONTATLAS_HPP
#define QOVCPPFONT4_FONTATLAS_HPP

// The font atlas: every glyph of a family in one RGBA grid texture, with per-range metrics and
// slot tables, and its file.

#include <cstdint>
#include <cstdio>

#include "font/qovcppfont4_glyphmetrics.hpp"
#include "foundation/qovarray.hpp"
#include "imglib/qovcppimglib4_qovbitplane.hpp"
#include "imglib/qovcppimglib4_qovimage.hpp"

namespace qov
{
namespace font4
{

class qovglyphrange;

// The table of one family range inside an atlas. slots[i] is the texture slot of code point
// charindmin + i: a real slot, -1 for a control code or space without glyph, 0 for a missing
// printable glyph (the no-char cell). Owns its arrays; copies are deep.
class qovfontatlas_glyphrange
{
  public:
    int32_t charheight = 0;
    int32_t typefacetype = 0;
    int32_t charindmin = 0;  // compared as unsigned in lookups
    int32_t charindmax = 0;  // one past the last code point
    qovarray<int32_t> slots;
    qovarray<qovglyphmetrics> gmetrics;
    maxglyphstats gstats;
    facemetrics fmetrics;

    void print(int unused = 0) const;
    // One range record of the atlas file. 1, or 0 for a null stream; -1 when the stream fails
    // or (reading) the record is corrupt or truncated.
    int fwrite(FILE* f) const;
    int fread(FILE* f);

    bool operator==(const qovfontatlas_glyphrange& o) const;
    bool operator!=(const qovfontatlas_glyphrange& o) const { return !(*this == o); }
};

// Grid texture of equal TNx x TNy cells, Ncols to a row; slot s lies in column s % Ncols, row
// s / Ncols. Glyph pixels are opaque white, everything else transparent black. Owns its ranges
// and texture; copies are deep.
class qovfontatlas
{
  public:
    int32_t charheight = 0;
    int32_t Nrows = 0;
    int32_t Ncols = 0;
    int32_t Nglyphs = 0;  // slots needed: real glyphs plus the no-char glyph
    int32_t Nfilled = 0;  // slots stamped so far; the next free slot
    int32_t TNx = 0;      // cell width in pixels
    int32_t TNy = 0;      // cell height in pixels
    qovarray<qovfontatlas_glyphrange> ranges;
    qovimage texture;
    qovfontfamily_rendercontrol rendercontrol;
    unsigned char use_nochar = 0;  // slot 0 holds the no-char glyph
    qovglyphmetrics nocharmetrics;

    // Stamps every mask pixel >= 1 opaque white into the slot's cell, clipped at the texture's
    // right and bottom edges; the whole mask is stamped even when larger than a cell.
    void addglyph(long slot, const qovbitplane& mask);
    void print(int unused = 0) const;

    // Atlas file. save(path) replaces the file only when everything was written; load reads
    // into a fresh atlas and replaces this one only when the whole file was read and its
    // texture decoded. 1 or -1.
    int save(const char* path) const;
    int save(FILE* f) const;
    int load(const char* path);
    int load(FILE* f);
    // Writes only the texture as an image file, the format chosen by the path's extension.
    int savetexture(const char* path) const;

    // Lookups (read-only).
    int getgrindex(uint32_t c, int32_t typeface, int* rangeindex, int* glyphindex,
                   int* slot) const;
    qovglyphmetrics getglyphmetrics(uint32_t c, int32_t typeface) const;
    qovbitplane getglyph(uint32_t c, int32_t typeface) const;
    qovbitplane getglyphrangeglyph(int rangeindex, int glyphindex) const;
    qovbitplane getglyph(long slot) const;  // always empty
};

// The two steps of building an atlas from a family (qovfontfamily::build_fontatlas): grid and
// texture size from Nglyphs, TNx and TNy (-1 when they cannot be laid out), then one range.
int buildfontatlas_setsizes(qovfontatlas* atlas);
void buildfontatlas_addrange(const qovglyphrange& r, qovfontatlas_glyphrange& t,
                             qovfontatlas* atlas);

// A region [x0, x1) x [y0, y1) of an RGBA image as a 0/255 mask taken from the red channel,
// clipped at the image's right and bottom edges.
qovbitplane texture_to_bitplane(const qovimage* image, int x0, int y0, int x1, int y1);
void texture_to_bitplane_tf(int k, int n, const qovimage* image, qovbitplane* plane, int x0,
                            int y0, int x1, int y1);

}  // namespace font4
}  // namespace qov

#endif
