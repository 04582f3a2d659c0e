/*
 * Recomputes a range's glyph extremes and counts its rendered entries. docalculations restarts
 * from zeroed stats, so calling it again does not accumulate.
 */
#include "font/qovcppfont4_glyphrange.hpp"

#include <cstdio>

namespace qov
{
namespace font4
{

void qovglyphrange::docalculations()
{
    gstats = maxglyphstats();
    for (long i = 0; i < gmetrics.size(); i++) gstats.add(gmetrics[i]);
}

long qovglyphrange::countglyphs() const
{
    long count = 0;
    for (long i = 0; i < gmetrics.size(); i++)
        if (gmetrics[i].haschar == glyph_rendered) count++;
    return count;
}

void qovglyphrange::print() const
{
    std::puts("qovglyphrange: {");
    std::printf("   charheight=%d\n", charheight);
    std::printf("   charindmin=%u\n", charindmin);
    std::printf("   charindmax=%u\n", charindmax);
    std::printf("   typefacetype=%d\n", typefacetype);
    fmetrics.print();
    gstats.print();
    std::puts("}");
}

}  // namespace font4
}  // namespace qov
