#include "font/text/layout.hpp"

#include <cmath>

#include "font/text/line_break.hpp"
#include "foundation/qovutf8.hpp"

namespace qov
{
namespace text
{

namespace
{

// Whole-pixel facts of one face, atlas pixels: lines stand on whole pixels in every rule.
struct face_facts
{
    int64_t base = 0;
    int64_t line_height = 0;
};

// Distances below are in pen units, 1/64 of an atlas pixel, so both rules share one pen.
const int64_t unit = 64;

// Everything one layout call looks up once.
struct context
{
    atlas::glyph_source* source = nullptr;
    face_facts faces[atlas::typeface_count];
    int32_t face = 0;  // the face asked for, or regular when the atlas lacks it
    int64_t space_advance = 0;  // pen units
    bool kerning = true;
    bool whole = true;  // the pen moves by whole atlas pixels (see layout.hpp)
    line_rules rules;
};

const int32_t regular = atlas::regular_typeface;

// A 26.6 advance or kerning as the pen takes it: rounded to whole pixels under the whole-pixel
// rule, exact otherwise.
int64_t pen_units(const context& cx, int64_t v64)
{
    return cx.whole ? atlas::whole_pixels(v64) * unit : v64;
}

// The glyph that draws c into *g: the chosen face's if it has c, else regular's; *face -1 if
// neither has it.
atlas::status resolve(const context& cx, uint32_t c, atlas::resolved_glyph* g, int32_t* face)
{
    *face = -1;
    const int32_t tries[2] = {cx.face, regular};
    for (int k = 0; k < (cx.face == regular ? 1 : 2); k++) {
        const atlas::status s = cx.source->glyph(tries[k], c, g);
        if (s != atlas::status::ok) return s;
        if (g->rendered) {
            *face = tries[k];
            return atlas::status::ok;
        }
    }
    return atlas::status::ok;
}

atlas::status fill_glyph(const context& cx, uint32_t c, item* it)
{
    const atlas::resolved& f = cx.source->facts();
    it->code = c;
    it->kind = c == ' ' ? item_kind::space : item_kind::glyph;
    int32_t face = 0;
    atlas::resolved_glyph g;
    const atlas::status s = resolve(cx, c, &g, &face);
    if (s != atlas::status::ok) return s;
    bool drawn = face >= 0;
    if (drawn) {
        it->face = face;
        it->advance = pen_units(cx, g.advance64);
    } else {
        it->advance = cx.space_advance;
        if (c != ' ' && cx.source->nochar(&g)) {
            drawn = true;
            face = cx.face;
            // The box's own advance, so that boxes do not overprint; the grid atlas's box
            // records none (it is a space wide) and keeps the space's.
            if (g.advance64 > 0) it->advance = pen_units(cx, g.advance64);
        }
    }
    it->draw = drawn && g.slot >= 0 && g.width > 0 && g.height > 0;  // else nothing to draw
    if (it->draw) {
        it->source = g.box;
        it->xoffset = ((int64_t)g.xbearing - f.padding) * unit;
        it->yoffset = (cx.faces[face].base - g.ybearing - f.padding) * unit;
    }
    return atlas::status::ok;
}

// Whether the pen kerns between items a and b: both drawn by the same face.
bool kerns(const item& a, const item& b) { return a.face >= 0 && a.face == b.face; }

// The kerning of every pair of neighbouring items drawn by one face, asked of the source at
// once (a cache measures the pairs it has not met in one go).
atlas::status kern(const context& cx, qovarray<item>* items)
{
    if (!cx.kerning) return atlas::status::ok;
    long n = 0;
    for (long i = 1; i < items->length; i++) n += kerns((*items)[i - 1], (*items)[i]);
    if (n == 0) return atlas::status::ok;
    qovarray<atlas::kern_pair> pairs;
    if (pairs.resize(n) != qovarray_success) return atlas::status::no_memory;
    long k = 0;
    for (long i = 1; i < items->length; i++)
        if (kerns((*items)[i - 1], (*items)[i]))
            pairs[k++] = atlas::kern_pair{(*items)[i].face, (*items)[i - 1].code,
                                          (*items)[i].code, 0};
    const atlas::status s = cx.source->kerning(pairs.data, n);
    if (s != atlas::status::ok) return s;
    k = 0;
    for (long i = 1; i < items->length; i++)
        if (kerns((*items)[i - 1], (*items)[i]))
            (*items)[i].kern = pen_units(cx, pairs[k++].amount64);
    return atlas::status::ok;
}

// The code point at text[*pos] (*pos < length); *pos moves past it. A byte that begins no
// well-formed sequence stands for U+FFFD and is consumed alone, so the next character is kept.
uint32_t next_code_point(const unsigned char* text, size_t length, size_t* pos)
{
    uint32_t c = 0xFFFD;
    const int used = utf8_decode(text + *pos, length - *pos, &c);
    *pos += used > 0 ? (size_t)used : 1;
    return c;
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
            const atlas::status s = fill_glyph(cx, c, &it);
            if (s != atlas::status::ok) return s;
        }
        (*items)[n++] = it;
    }
    items->length = n;
    return kern(cx, items);
}

// Output pixels of a distance in pen units.
double output_pixels(const context& cx, int64_t units)
{
    return (double)units / (double)unit * cx.rules.scale;
}

double align_offset(const context& cx, align alignment, double box, int64_t advance)
{
    const double room = box - output_pixels(cx, advance);
    double off = 0.0;
    if (alignment == align::center) off = std::floor(room / 2.0);
    if (alignment == align::right) off = std::floor(room);
    return off > 0.0 ? off : 0.0;
}

atlas::status place(const context& cx, const qovarray<item>& items, const qovarray<line>& lines,
                    align alignment, layout_result* out)
{
    long quads = 0;
    for (long k = 0; k < lines.length; k++)
        for (long i = lines[k].begin; i < lines[k].end; i++) quads += items[i].draw;
    if (out->glyphs.resize(quads) != qovarray_success) return atlas::status::no_memory;
    const double lh = (double)cx.faces[cx.face].line_height;
    long q = 0;
    for (long k = 0; k < lines.length; k++) {
        const line& l = lines[k];
        const double off = align_offset(cx, alignment, out->width, l.advance);
        int64_t pen = 0;
        for (long i = l.begin; i < l.end; i++) {
            const item& it = items[i];
            const bool first = i == l.begin;
            if (it.draw) {
                placed_glyph& g = out->glyphs[q++];
                g.source = it.source;
                const int64_t x = pen + (first ? 0 : it.kern) + it.xoffset;
                g.x = (float)(off + output_pixels(cx, x));
                g.y = (float)(((double)k * lh + (double)it.yoffset / unit) * cx.rules.scale);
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
    if (const atlas::resolved* carried = a.facts.get())
        return layout(text, length, *carried, options, out);
    atlas::resolved facts;  // an atlas made in memory: its records, resolved for this call
    const atlas::status s = atlas::resolve(a, &facts);
    if (s != atlas::status::ok) return s;
    return layout(text, length, facts, options, out);
}

atlas::status layout(const char* text, size_t length, const atlas::resolved& facts,
                     const layout_options& options, layout_result* out)
{
    atlas::facts_source source(facts);
    return layout(text, length, source, options, out);
}

atlas::status layout(const char* text, size_t length, atlas::glyph_source& source,
                     const layout_options& options, layout_result* out)
{
    if ((text == nullptr && length > 0) || out == nullptr) return atlas::status::bad_argument;
    const atlas::resolved& facts = source.facts();
    if (!std::isfinite(options.size_px) || options.size_px < 0.0f ||
        !std::isfinite(options.width) || options.width < 0.0f || options.tab_spaces < 1)
        return atlas::status::bad_argument;
    context cx;
    cx.source = &source;
    for (int f = 0; f < atlas::typeface_count; f++)
        cx.faces[f] = face_facts{atlas::whole_pixels(facts.faces[f].ascender64),
                                 atlas::whole_pixels(facts.faces[f].lineheight64)};
    const int32_t want = options.typeface;
    cx.face = want >= 0 && want < atlas::typeface_count && facts.faces[want].has_ranges
                  ? want
                  : regular;
    if (cx.faces[cx.face].line_height <= 0) return atlas::status::bad_argument;
    if (options.size_px > 0.0f) {
        if (facts.em64 <= 0) return atlas::status::bad_argument;
        cx.rules.scale = (double)options.size_px * 64.0 / (double)facts.em64;
    }
    const bool bitmap = facts.mode == atlas::glyph_mode::mono ||
                        facts.mode == atlas::glyph_mode::aa ||
                        facts.mode == atlas::glyph_mode::color;
    cx.whole = bitmap && cx.rules.scale == 1.0;
    cx.rules.width = options.width;
    cx.kerning = options.kerning;
    int32_t face = 0;
    atlas::resolved_glyph space;
    atlas::status s = resolve(cx, ' ', &space, &face);
    if (s != atlas::status::ok) return s;
    cx.space_advance = face >= 0 ? pen_units(cx, space.advance64)
                                 : (int64_t)facts.space_width * unit;
    // No stops without a space advance; saturated at the pen's limit, since a space of 2^31
    // pixels and 2^31 tab spaces pass int64 in pen units.
    if (cx.space_advance > 0)
        cx.rules.tab_stop = options.tab_spaces > pen_limit / cx.space_advance
                                ? pen_limit
                                : cx.space_advance * options.tab_spaces;

    qovarray<item> items;
    qovarray<line> lines;
    s = collect(cx, (const unsigned char*)text, length, &items);
    if (s == atlas::status::ok) s = break_lines(cx.rules, items, &lines);
    if (s != atlas::status::ok) return s;

    layout_result r;
    r.scale = (float)cx.rules.scale;
    r.lines = (int32_t)lines.length;
    r.line_height = (float)((double)cx.faces[cx.face].line_height * cx.rules.scale);
    int64_t widest = 0;
    for (long k = 0; k < lines.length; k++)
        if (lines[k].advance > widest) widest = lines[k].advance;
    r.width = options.width > 0.0f ? options.width : (float)output_pixels(cx, widest);
    s = place(cx, items, lines, options.alignment, &r);
    if (s != atlas::status::ok) return s;
    *out = std::move(r);
    return atlas::status::ok;
}

}  // namespace text
}  // namespace qov
