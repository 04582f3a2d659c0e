#ifndef QOVCPPFONT4_FONTFAMILY_HPP
#define QOVCPPFONT4_FONTFAMILY_HPP

// Up to four typefaces of one font rendered at one size, with the family-wide extremes, spacing
// controls and the no-char glyph offered for characters no face provides.

#include "font/qovcppfont4_glyphmetrics.hpp"
#include "font/qovcppfont4_glyphrange.hpp"
#include "foundation/qovarray.hpp"
#include "imglib/qovcppimglib4_qovbitplane.hpp"

namespace qov
{
namespace font4
{

class qovfontatlas;

// Answer of a character search. found: 1 glyph found; 0 no glyph but none needed (control code,
// space, DEL); -1 missing. The three indices are -1 unless found is 1.
class qovfontfamily_charind
{
  public:
    uint32_t codepoint = 0;
    int32_t found = -1;
    int32_t rangeindex = -1;  // index in its list
    int32_t glyphindex = -1;  // entry within the range
    int32_t typeface = -1;    // the list searched: 0-3
};

// Owns its ranges (addrange stores copies) and the no-char mask.
class qovfontfamily
{
  public:
    int32_t charheight = 0;
    qovarray<qovglyphrange> normalranges;
    qovarray<qovglyphrange> boldranges;
    qovarray<qovglyphrange> italicranges;
    qovarray<qovglyphrange> bolditalicranges;
    maxglyphstats gstats;
    facemetrics fmetrics;
    qovfontfamily_rendercontrol rendercontrol;
    bool use_nochar = false;
    qovbitplane nocharplane;  // 0/255 hollow box
    qovglyphmetrics nocharmetrics;

    // Appends a copy to the list of r.typefacetype; other values are not stored.
    void addrange(const qovglyphrange& r);
    // Extremes, default spacing (unless spacewidth is preset) and the no-char glyph; call once
    // after the last addrange.
    void docalculations();
    void create_nochar();
    // Searches the typeface's list, then, with fallback, the normal list (never bold or italic).
    qovfontfamily_charind haschar(uint32_t c, int32_t typeface, bool fallback) const;
    // Hands out the mask (owned by the family, valid until it changes) and a copy of the
    // metrics. 1 with a glyph or the no-char glyph; -1 otherwise (space and tab metrics are
    // still delivered). Null outputs give -1 with nothing written.
    int getchar(const qovfontfamily_charind& ci, qovbitplane** plane, qovglyphmetrics* m);
    long countglyphs() const;
    void print(int unused = 0) const;
    // Fills a freshly constructed atlas; 1, or -1 with a message when the cells cannot be laid
    // out (widest glyph 0 or wider than a texture row) or the texture cannot be allocated.
    int build_fontatlas(qovfontatlas* atlas) const;
    int from_fontatlas(qovfontatlas* atlas);  // changes nothing; 1

    // The list for a typeface number, null for values outside 0-3.
    const qovarray<qovglyphrange>* rangelist(int32_t typeface) const;
    qovarray<qovglyphrange>* rangelist(int32_t typeface);
};

// Hollow box with a one-pixel margin, pixels 255; empty when w or h is 0 or less.
qovbitplane qovfont4_nochar(int w, int h);
// Marks never-filled entries of printable code points as missing (255).
void qovfontfamily_setnocharrange(qovglyphrange* r);
// Entry index of c in r when its glyph exists (haschar 1), else -1.
long qovfontfamily_haschar_searchrange(uint32_t c, const qovglyphrange* r);

}  // namespace font4
}  // namespace qov

#endif
