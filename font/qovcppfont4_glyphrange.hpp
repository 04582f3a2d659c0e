#ifndef QOVCPPFONT4_GLYPHRANGE_HPP
#define QOVCPPFONT4_GLYPHRANGE_HPP

// A run of consecutive code points of one face rendered at one size.

#include "font/qovcppfont4_glyphmetrics.hpp"
#include "foundation/qovarray.hpp"
#include "imglib/qovcppimglib4_qovbitplane.hpp"

namespace qov
{
namespace font4
{

// Half-open range [charindmin, charindmax). Entry i of gmetrics and gplanes belongs to code point
// charindmin + i; planes are 0/1 masks, empty where there is no glyph. Owns both arrays; copies
// are deep.
class qovglyphrange
{
  public:
    int32_t charheight = 0;
    uint32_t charindmin = 0;
    uint32_t charindmax = 0;
    int32_t typefacetype = 0;
    qovarray<qovglyphmetrics> gmetrics;
    qovarray<qovbitplane> gplanes;
    maxglyphstats gstats;
    facemetrics fmetrics;

    // Recomputes gstats from every entry of gmetrics.
    void docalculations();
    // Entries whose haschar is exactly 1.
    long countglyphs() const;
    void print() const;
};

}  // namespace font4
}  // namespace qov

#endif
