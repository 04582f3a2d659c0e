/*
 * Keeps up to four lists of glyph ranges, one for each typeface number 0-3, and answers character
 * lookups over them. rangelist is the one switch from a typeface number to its list, and the
 * non-const overload reuses the const one. docalculations folds every range into the family
 * totals, derives default spacing, builds the hollow no-char box and marks unfilled printable
 * entries as missing, so it has to follow the last addrange. haschar produces a
 * qovfontfamily_charind that getchar then resolves into a mask pointer and a metrics copy.
 */
#include "font/qovcppfont4_fontfamily.hpp"

#include <cstdio>

namespace qov
{
namespace font4
{

const qovarray<qovglyphrange>* qovfontfamily::rangelist(int32_t typeface) const
{
    switch (typeface) {
        case typefacetype_normal: return &normalranges;
        case typefacetype_bold: return &boldranges;
        case typefacetype_italic: return &italicranges;
        case typefacetype_bolditalic: return &bolditalicranges;
        default: return nullptr;
    }
}

qovarray<qovglyphrange>* qovfontfamily::rangelist(int32_t typeface)
{
    const qovfontfamily* self = this;
    // The const_cast only removes the const that the delegating call added, because this overload
    // runs on a non-const object.
    return const_cast<qovarray<qovglyphrange>*>(self->rangelist(typeface));
}

void qovfontfamily::addrange(const qovglyphrange& r)
{
    // A typefacetype outside 0-3 gets a null list, so the range is dropped without any report.
    qovarray<qovglyphrange>* list = rangelist(r.typefacetype);
    if (list != nullptr) list->append(r);
}

void qovfontfamily::docalculations()
{
    // The loops rely on the typeface constants being the contiguous values 0-3, so rangelist never
    // returns null inside them.
    for (int32_t t = typefacetype_normal; t <= typefacetype_bolditalic; t++) {
        qovarray<qovglyphrange>& list = *rangelist(t);
        for (long i = 0; i < list.size(); i++) {
            // This sets typefacetype to the list that holds the range, which matters for ranges
            // appended straight to the public arrays.
            list[i].typefacetype = t;
            gstats.add(list[i].gstats);
            fmetrics.add(list[i].fmetrics);
        }
    }
    // A spacewidth of 0 means no spacing was preset. Example: ascender 12, descender -4 and
    // max_advance 10 give lineheight 16, spacewidth 10 and tabwidth 30.
    if (rendercontrol.spacewidth == 0) {
        rendercontrol.lineascender = fmetrics.ascender;
        rendercontrol.lineheight = fmetrics.ascender - fmetrics.descender;
        rendercontrol.spacewidth = fmetrics.max_advance;
        rendercontrol.tabwidth = 3 * rendercontrol.spacewidth;
    }
    // This has to come after the spacing step, because the box is sized from spacewidth and
    // lineascender.
    create_nochar();
    for (int32_t t = typefacetype_normal; t <= typefacetype_bolditalic; t++) {
        qovarray<qovglyphrange>& list = *rangelist(t);
        for (long i = 0; i < list.size(); i++) qovfontfamily_setnocharrange(&list[i]);
    }
}

void qovfontfamily::create_nochar()
{
    // The box is one space wide and one ascender tall. With ybearing = h its top meets the
    // ascender and its bottom sits on the baseline. If either size is 0 or less the plane is
    // empty, but use_nochar is still set.
    const int w = rendercontrol.spacewidth;
    const int h = rendercontrol.lineascender;
    use_nochar = true;
    nocharplane = qovfont4_nochar(w, h);
    nocharmetrics = qovglyphmetrics();
    nocharmetrics.width = w;
    nocharmetrics.height = h;
    nocharmetrics.xbearing = 0;
    nocharmetrics.ybearing = h;
    nocharmetrics.haschar = glyph_missing;
}

// Searches one list in order; the index of the first range holding a glyph for c, else -1.
static long _localsearchlist(const qovarray<qovglyphrange>& list, uint32_t c, long* glyphindex)
{
    for (long i = 0; i < list.size(); i++) {
        const long g = qovfontfamily_haschar_searchrange(c, &list[i]);
        if (g >= 0) {
            *glyphindex = g;
            return i;
        }
    }
    return -1;
}

qovfontfamily_charind qovfontfamily::haschar(uint32_t c, int32_t typeface, bool fallback) const
{
    qovfontfamily_charind ci;
    ci.codepoint = c;
    int32_t primary = typeface;
    // A typeface number outside 0-3 is searched as normal.
    if (rangelist(primary) == nullptr) primary = typefacetype_normal;
    long glyphindex = -1;
    int32_t searched = primary;
    long rangeindex = _localsearchlist(*rangelist(primary), c, &glyphindex);
    // Fallback only applies when the first search was not already the normal list.
    if (rangeindex < 0 && primary != typefacetype_normal && fallback) {
        searched = typefacetype_normal;
        rangeindex = _localsearchlist(normalranges, c, &glyphindex);
    }
    if (rangeindex >= 0) {
        ci.found = 1;
        ci.rangeindex = (int32_t)rangeindex;
        ci.glyphindex = (int32_t)glyphindex;
        ci.typeface = searched;
    } else {
        // When no glyph is found, control codes, space and DEL get 0 (nothing needs drawing) and
        // everything else gets -1. Example: tab (9) gives 0, an uncovered ideograph gives -1.
        ci.found = font4_whitespacenochar(c) ? 0 : -1;
        ci.rangeindex = ci.glyphindex = ci.typeface = -1;
    }
    return ci;
}

int qovfontfamily::getchar(const qovfontfamily_charind& ci, qovbitplane** plane,
                           qovglyphmetrics* m)
{
    if (plane == nullptr || m == nullptr) return qovfont4_failure;
    // For found 0 both outputs are cleared, and only space (32) and tab (9) get spacing metrics.
    // The result is still -1.
    if (ci.found == 0) {
        *plane = nullptr;
        *m = qovglyphmetrics();
        if (ci.codepoint == 32 || ci.codepoint == 9) {
            m->width = ci.codepoint == 32 ? rendercontrol.spacewidth : rendercontrol.tabwidth;
            m->height = rendercontrol.lineascender;
            m->xbearing = 0;
            m->ybearing = rendercontrol.lineascender;
            m->haschar = glyph_notfilled;
        }
        return qovfont4_failure;
    }
    if (ci.found == 1) {
        qovarray<qovglyphrange>* list = rangelist(ci.typeface);
        // These bounds checks reject a charind made by another family, or made before the lists
        // changed.
        if (list == nullptr || ci.rangeindex < 0 || ci.rangeindex >= list->size())
            return qovfont4_failure;
        qovglyphrange& r = (*list)[ci.rangeindex];
        if (ci.glyphindex < 0 || ci.glyphindex >= r.gmetrics.size() ||
            ci.glyphindex >= r.gplanes.size())
            return qovfont4_failure;
        *plane = &r.gplanes[ci.glyphindex];
        *m = r.gmetrics[ci.glyphindex];
        return qovfont4_success;
    }
    // A found value of -1, or any value other than 0 or 1, gets the no-char glyph when it is
    // enabled.
    if (use_nochar) {
        *plane = &nocharplane;
        *m = nocharmetrics;
        return qovfont4_success;
    }
    *plane = nullptr;
    *m = qovglyphmetrics();
    return qovfont4_failure;
}

long qovfontfamily::countglyphs() const
{
    // The no-char box counts as one glyph, matching slot 0 that build_fontatlas fills first.
    // Ranges contribute only entries whose haschar is 1.
    long count = use_nochar ? 1 : 0;
    for (int32_t t = typefacetype_normal; t <= typefacetype_bolditalic; t++) {
        const qovarray<qovglyphrange>& list = *rangelist(t);
        for (long i = 0; i < list.size(); i++) count += list[i].countglyphs();
    }
    return count;
}

void qovfontfamily::print(int) const
{
    // The labels are indexed by typeface number, so their order must match the constants 0-3.
    static const char* const labels[4] = {"  normal char ranges:", "  bold char ranges:",
                                          "  italic char ranges:", "  bolditalic char ranges:"};
    std::puts("qovfontfamily {");
    for (int32_t t = typefacetype_normal; t <= typefacetype_bolditalic; t++) {
        std::puts(labels[t]);
        const qovarray<qovglyphrange>& list = *rangelist(t);
        for (long i = 0; i < list.size(); i++)
            std::printf("\t  {%u, %u}\n", list[i].charindmin, list[i].charindmax);
    }
    gstats.print();
    fmetrics.print();
    rendercontrol.print();
    std::puts("}");
}

int qovfontfamily::from_fontatlas(qovfontatlas*) { return qovfont4_success; }

qovbitplane qovfont4_nochar(int w, int h)
{
    qovbitplane p;
    // A failed resize also yields an empty plane.
    if (w <= 0 || h <= 0 || p.resize(w, h) != qovimage_success) {
        p.resize(0, 0);
        return p;
    }
    p.clear();
    // Rows y = 1 and y = h-2 and columns x = 1 and x = w-2 form the outline. Example w = 6, h = 8:
    // top and bottom run over x 1-4 at y 1 and y 6, and the sides cover y 1-5.
    for (int x = 1; x <= w - 2; x++) {
        p.set(x, 1, 255);
        p.set(x, h - 2, 255);
    }
    for (int y = 1; y <= h - 3; y++) {
        p.set(1, y, 255);
        p.set(w - 2, y, 255);
    }
    return p;
}

void qovfontfamily_setnocharrange(qovglyphrange* r)
{
    if (r == nullptr) return;
    for (long i = 0; i < r->gmetrics.size(); i++) {
        qovglyphmetrics& g = r->gmetrics[i];
        // Entry i belongs to code point charindmin + i, so whitespace stays notfilled. Example
        // charindmin 30: entry 2 (space) is kept, entry 3 ('!') becomes missing.
        if (g.haschar == glyph_notfilled && !font4_whitespacenochar(r->charindmin + (uint32_t)i))
            g.haschar = glyph_missing;
    }
}

long qovfontfamily_haschar_searchrange(uint32_t c, const qovglyphrange* r)
{
    // The range is half-open, so c equal to charindmax is outside it.
    if (r == nullptr || c < r->charindmin || c >= r->charindmax) return -1;
    const long i = (long)(c - r->charindmin);
    // A gmetrics array shorter than the span ends the search, and both notfilled (0) and missing
    // (255) entries give -1.
    if (i >= r->gmetrics.size() || r->gmetrics[i].haschar != glyph_rendered) return -1;
    return i;
}

}  // namespace font4
}  // namespace qov
