/*
 * Prints, compares and folds together the metric records. Each add keeps running extremes: maxima
 * for sizes, ascenders and advances, minima for descenders.
 */
#include "font/qovcppfont4_glyphmetrics.hpp"

#include <cstdio>

namespace qov
{
namespace font4
{

// These helpers keep the first argument on a tie.
static int32_t _localmax(int32_t a, int32_t b) { return b > a ? b : a; }
static int32_t _localmin(int32_t a, int32_t b) { return b < a ? b : a; }

void qovglyphmetrics::print() const
{
    std::puts("qovglyphmetrics: {");
    std::printf("  haschar: %d\n", (int)haschar);
    std::printf("  width: %d\n", width);
    std::printf("  height: %d\n", height);
    std::printf("  xbearing: %d\n", xbearing);
    std::printf("  ybearing: %d\n", ybearing);
    std::printf("  hadvance: %d\n", hadvance);
    // The vertical fields are printed only when hasvertical is 1.
    if (hasvertical == 1) {
        std::printf("  vxbearing: %d\n", vxbearing);
        std::printf("  vybearing: %d\n", vybearing);
        std::printf("  vadvance: %d\n", vadvance);
    }
    std::puts("}");
}

bool qovglyphmetrics::operator==(const qovglyphmetrics& o) const
{
    // The vertical fields are compared even when hasvertical is 0, so stale vertical values make
    // two records unequal.
    return haschar == o.haschar && width == o.width && height == o.height &&
           xbearing == o.xbearing && ybearing == o.ybearing && hadvance == o.hadvance &&
           hasvertical == o.hasvertical && vxbearing == o.vxbearing &&
           vybearing == o.vybearing && vadvance == o.vadvance;
}

void facemetrics::add(const facemetrics& f)
{
    ascender = _localmax(ascender, f.ascender);
    // The descender is negative below the baseline, so the minimum is the deeper one. Example: -3
    // and -5 give -5.
    descender = _localmin(descender, f.descender);
    height = _localmax(height, f.height);
    max_advance = _localmax(max_advance, f.max_advance);
}

void facemetrics::print() const
{
    std::puts("facemetrics: {");
    std::printf("  ascender: %d\n", ascender);
    std::printf("  descender: %d\n", descender);
    std::printf("  height: %d\n", height);
    std::printf("  max_advance: %d\n", max_advance);
    std::puts("}");
}

bool facemetrics::operator==(const facemetrics& o) const
{
    return ascender == o.ascender && descender == o.descender && height == o.height &&
           max_advance == o.max_advance;
}

void maxglyphstats::add(const qovglyphmetrics& g)
{
    width = _localmax(width, g.width);
    height = _localmax(height, g.height);
    ascender = _localmax(ascender, g.ybearing);
    // The bottom ink row is ybearing - height. Example: ybearing 9 and height 12 give -3, below
    // the baseline.
    descender = _localmin(descender, g.ybearing - g.height);
    // The right edge of the ink, not hadvance. Example: xbearing 1 and width 7 give 8.
    advance = _localmax(advance, g.xbearing + g.width);
}

void maxglyphstats::add(const maxglyphstats& s)
{
    // This uses the same rules as the per-glyph add, so folding per glyph or per range gives the
    // same totals.
    width = _localmax(width, s.width);
    height = _localmax(height, s.height);
    ascender = _localmax(ascender, s.ascender);
    descender = _localmin(descender, s.descender);
    advance = _localmax(advance, s.advance);
}

void maxglyphstats::print() const
{
    std::puts("maxglyphstats: {");
    std::printf("  width: %d\n", width);
    std::printf("  height: %d\n", height);
    std::printf("  ascender: %d\n", ascender);
    std::printf("  descender: %d\n", descender);
    std::printf("  advance: %d\n", advance);
    std::puts("}");
}

bool maxglyphstats::operator==(const maxglyphstats& o) const
{
    return width == o.width && height == o.height && ascender == o.ascender &&
           descender == o.descender && advance == o.advance;
}

void qovfontfamily_rendercontrol::print() const
{
    std::puts("rendercontrol {");
    std::printf("   spacewidth: %d\n", spacewidth);
    std::printf("   tabwidth: %d\n", tabwidth);
    std::printf("   lineheight: %d\n", lineheight);
    std::printf("   lineascender: %d\n", lineascender);
    std::puts("}");
}

bool qovfontfamily_rendercontrol::operator==(const qovfontfamily_rendercontrol& o) const
{
    return spacewidth == o.spacewidth && tabwidth == o.tabwidth && lineheight == o.lineheight &&
           lineascender == o.lineascender;
}

}  // namespace font4
}  // namespace qov
