#include "font/text/layout.hpp"

#include <cmath>

#include "font/text/glyph_index.hpp"
#include "font/text/line_break.hpp"
#include "font/text/utf8.hpp"

namespace qov
{
namespace text
{

namespace
{

// Whole-pixel facts of one face, atlas pixels.
struct face_facts
{
    int64_t base = 0;
    int64_t line_height = 0;
};

// Everything one layout call looks up once.
struct context
{
    const atlas::atlas* a = nullptr;
    glyph_index index;
    face_facts facts[face_count];
    int32_t face = 0;  // the face asked for, or regular when the atlas lacks it
    int64_t space_advance = 0;
    bool kerning = true;
    line_rules rules;
};

// Whole pixels of a 26.6 value, half away from zero.
int64_t whole(int64_t v64) { return v64 >= 0 ? (v64 + 32) / 64 : -((-v64 + 32) / 64); }

// The face's record, else (an atlas without one) its first range's metrics, else the atlas's
// spacing controls; a face the atlas lacks takes regular's.
face_facts facts_of(const atlas::atlas& a, int32_t typeface)
{
    for (int32_t t : {typeface, (int32_t)font4::typefacetype_normal}) {
        for (long i = 0; i < a.faces.length; i++) {
            const atlas::face_info& fi = a.faces[i];
            if (fi.typeface == t && fi.lineheight64 != 0)
                return face_facts{whole(fi.ascender64), whole(fi.lineheight64)};
        }
        for (long r = 0; r < a.base.ranges.length; r++) {
            const font4::facemetrics& fm = a.base.ranges[r].fmetrics;
            if (a.base.ranges[r].typefacetype == t && fm.height != 0)
                return face_facts{fm.ascender, fm.height};
        }
    }
    return face_facts{a.base.rendercontrol.lineascender, a.base.rendercontrol.lineheight};
}

// The face and record that draw c: the chosen face if it has c, else regular; false if neither.
bool resolve(const context& cx, uint32_t c, int32_t* face, glyph_ref* g)
{
    const int32_t tries[2] = {cx.face, font4::typefacetype_normal};
    for (int k = 0; k < (cx.face == font4::typefacetype_normal ? 1 : 2); k++) {
        if (cx.index.find(*cx.a, c, tries[k], g) &&
            g->metrics->haschar == font4::glyph_rendered) {
            *face = tries[k];
            return true;
        }
    }
    return false;
}

void fill_glyph(const context& cx, uint32_t c, item* it)
{
    const atlas::atlas& a = *cx.a;
    it->code = c;
    it->kind = c == ' ' ? item_kind::space : item_kind::glyph;
    int32_t face = 0;
    glyph_ref g;
    const font4::qovglyphmetrics* m = nullptr;
    if (resolve(cx, c, &face, &g)) {
        it->face = face;
        it->slot = g.slot;
        it->advance = g.metrics->hadvance;
        m = g.metrics;
    } else {
        it->advance = cx.space_advance;
        if (c != ' ' && a.base.use_nochar) {
            it->slot = 0;
            m = &a.base.nocharmetrics;
            face = cx.face;
            // The box's own advance, so that boxes do not overprint; the grid atlas's box
            // records none (it is a space wide) and keeps the space's.
            if (m->hadvance > 0) it->advance = m->hadvance;
        }
    }
    if (m == nullptr || m->width <= 0 || m->height <= 0) it->slot = -1;  // nothing to draw
    if (it->slot >= 0) {
        it->xoffset = (int64_t)m->xbearing - a.padding;
        it->yoffset = cx.facts[face].base - m->ybearing - a.padding;
    }
}

// Decodes and looks up every character; control codes other than tab and line ends are dropped.
atlas::status collect(const context& cx, const unsigned char* text, size_t length,
                      qovarray<item>* items)
{
    if (items->resize((long)length) != qovarray_success) return atlas::status::no_memory;
    long n = 0;
    size_t pos = 0;
    while (pos < length) {
        const uint32_t c = next_code_point(text, length, &pos);
        item it;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && pos < length && text[pos] == '\n') pos++;
            it.kind = item_kind::line_end;
        } else if (c == '\t') {
            it.kind = item_kind::tab;
        } else if (c < 32 || c == 127) {
            continue;
        } else {
            fill_glyph(cx, c, &it);
            const item* prev = n > 0 ? &(*items)[n - 1] : nullptr;
            if (cx.kerning && prev != nullptr && prev->face >= 0 && prev->face == it.face)
                it.kern = cx.index.kerning(*cx.a, it.face, prev->code, c);
        }
        (*items)[n++] = it;
    }
    items->length = n;
    return atlas::status::ok;
}

double align_offset(const context& cx, align alignment, double box, int64_t advance)
{
    const double room = box - (double)advance * cx.rules.scale;
    double off = 0.0;
    if (alignment == align::center) off = std::floor(room / 2.0);
    if (alignment == align::right) off = std::floor(room);
    return off > 0.0 ? off : 0.0;
}

atlas::status place(const context& cx, const qovarray<item>& items, const qovarray<line>& lines,
                    align alignment, layout_result* out)
{
    const atlas::atlas& a = *cx.a;
    long quads = 0;
    for (long k = 0; k < lines.length; k++)
        for (long i = lines[k].begin; i < lines[k].end; i++)
            if (items[i].slot >= 0 && items[i].slot < a.rects.length) quads++;
    if (out->glyphs.resize(quads) != qovarray_success) return atlas::status::no_memory;
    const double lh = (double)cx.facts[cx.face].line_height;
    long q = 0;
    for (long k = 0; k < lines.length; k++) {
        const line& l = lines[k];
        const double off = align_offset(cx, alignment, out->width, l.advance);
        int64_t pen = 0;
        for (long i = l.begin; i < l.end; i++) {
            const item& it = items[i];
            const bool first = i == l.begin;
            if (it.slot >= 0 && it.slot < a.rects.length) {
                placed_glyph& g = out->glyphs[q++];
                g.source = a.rects[it.slot];
                const int64_t x = pen + (first ? 0 : it.kern) + it.xoffset;
                g.x = (float)(off + (double)x * cx.rules.scale);
                g.y = (float)(((double)k * lh + (double)it.yoffset) * cx.rules.scale);
                g.w = (float)((double)g.source.w * cx.rules.scale);
                g.h = (float)((double)g.source.h * cx.rules.scale);
            }
            pen = step(cx.rules, it, pen, first);
        }
    }
    return atlas::status::ok;
}

}  // namespace

atlas::status layout(const char* text, size_t length, const atlas::atlas& a,
                     const layout_options& options, layout_result* out)
{
    if ((text == nullptr && length > 0) || out == nullptr) return atlas::status::bad_argument;
    if (!std::isfinite(options.size_px) || options.size_px < 0.0f ||
        !std::isfinite(options.width) || options.width < 0.0f || options.tab_spaces < 1)
        return atlas::status::bad_argument;
    context cx;
    cx.a = &a;
    if (cx.index.build(a) != atlas::status::ok) return atlas::status::no_memory;
    for (int f = 0; f < face_count; f++) cx.facts[f] = facts_of(a, f);
    const int32_t want = options.typeface;
    cx.face = want >= 0 && want < face_count && cx.index.has_face(want)
                  ? want
                  : font4::typefacetype_normal;
    if (cx.facts[cx.face].line_height <= 0) return atlas::status::bad_argument;
    if (options.size_px > 0.0f) {
        if (a.em64 <= 0) return atlas::status::bad_argument;
        cx.rules.scale = (double)options.size_px * 64.0 / (double)a.em64;
    }
    cx.rules.width = options.width;
    cx.kerning = options.kerning;
    int32_t face = 0;
    glyph_ref space;
    cx.space_advance = resolve(cx, ' ', &face, &space) ? space.metrics->hadvance
                                                       : a.base.rendercontrol.spacewidth;
    const int64_t stop = cx.space_advance * options.tab_spaces;
    cx.rules.tab_stop = stop < pen_limit ? stop : pen_limit;

    qovarray<item> items;
    qovarray<line> lines;
    atlas::status s = collect(cx, (const unsigned char*)text, length, &items);
    if (s == atlas::status::ok) s = break_lines(cx.rules, items, &lines);
    if (s != atlas::status::ok) return s;

    layout_result r;
    r.scale = (float)cx.rules.scale;
    r.lines = (int32_t)lines.length;
    r.line_height = (float)((double)cx.facts[cx.face].line_height * cx.rules.scale);
    int64_t widest = 0;
    for (long k = 0; k < lines.length; k++)
        if (lines[k].advance > widest) widest = lines[k].advance;
    r.width = options.width > 0.0f ? options.width : (float)((double)widest * cx.rules.scale);
    s = place(cx, items, lines, options.alignment, &r);
    if (s != atlas::status::ok) return s;
    *out = std::move(r);
    return atlas::status::ok;
}

}  // namespace text
}  // namespace qov
