// The atlas record from rendered, packed glyphs: texture, ranges, metrics and face facts.

#include "font/builder/atlas_records.hpp"

#include <cstring>

#include "font/atlas/resolved.hpp"

namespace qov
{
namespace atlas
{

namespace
{

using font4::facemetrics;
using font4::maxglyphstats;
using font4::qovfontatlas_glyphrange;
using font4::qovglyphmetrics;

qovglyphmetrics metrics_of(const glyph_image& g, unsigned char haschar)
{
    qovglyphmetrics m;
    m.haschar = haschar;
    m.width = g.width;
    m.height = g.height;
    m.xbearing = g.left;
    m.ybearing = g.top;
    m.hadvance = g.advance;
    return m;
}

// The pages: white everywhere, glyph values in alpha at their rectangles inside the padding.
status fill_pages(const glyph_image* images, long n, const qovarray<rect>& rects,
                  int32_t padding, const qovarray<packing>& layout, qovarray<page>* pages)
{
    if (pages->resize(layout.size()) != qovarray_success) return status::no_memory;
    for (long p = 0; p < layout.size(); p++) {
        qovimage& texture = (*pages)[p].image;
        (*pages)[p].channels = 1;
        if (texture.resize(layout[p].width, layout[p].height) != qovimage_success)
            return status::no_memory;
        texture.setall(qovpixel(255, 255, 255, 0));
    }
    for (long s = 0; s < n; s++) {
        const glyph_image& g = images[s];
        qovimage& texture = (*pages)[rects[s].page].image;
        for (int32_t y = 0; y < g.height; y++) {
            unsigned char* dst = &texture(3, rects[s].x + padding, rects[s].y + padding + y);
            const unsigned char* src = g.pixels.get() + (long)y * g.width;
            for (int32_t x = 0; x < g.width; x++) dst[4 * x] = src[x];
        }
    }
    return status::ok;
}

// Size metrics of scalable faces are whole pixels already; a bitmap strike's are cut toward zero.
int32_t truncated_pixels(FT_Pos v) { return (int32_t)(v / 64); }

void copy_name(const char* name, char* out, size_t size)
{
    if (name == nullptr) name = "";
    std::strncpy(out, name, size - 1);
    out[size - 1] = 0;
}

face_info info_of(FT_Face f, int32_t typeface)
{
    face_info info;
    info.typeface = typeface;
    copy_name(f->family_name, info.family, sizeof info.family);
    copy_name(f->style_name, info.style, sizeof info.style);
    const FT_Size_Metrics& m = f->size->metrics;
    info.ascender64 = (int32_t)m.ascender;
    info.descender64 = (int32_t)m.descender;
    info.lineheight64 = (int32_t)m.height;
    info.underline_position64 = (int32_t)FT_MulFix(f->underline_position, m.y_scale);
    info.underline_thickness64 = (int32_t)FT_MulFix(f->underline_thickness, m.y_scale);
    return info;
}

facemetrics face_metrics_of(FT_Face f)
{
    const FT_Size_Metrics& m = f->size->metrics;
    facemetrics fm;
    fm.ascender = truncated_pixels(m.ascender);
    fm.descender = truncated_pixels(m.descender);
    fm.height = truncated_pixels(m.height);
    fm.max_advance = truncated_pixels(m.max_advance);
    return fm;
}

// Space advance of the regular face as the mode loads it; a quarter em when it has no space.
int32_t space_width(FT_Face f, glyph_mode mode, int32_t em64)
{
    if (FT_Get_Char_Index(f, ' ') != 0 && FT_Load_Char(f, ' ', load_flags(mode)) == 0)
        return (int32_t)((f->glyph->advance.x + 32) >> 6);
    return (em64 / 4 + 32) / 64;
}

// Number of runs of consecutive code points in the set.
long count_runs(const qovarray<uint32_t>& set)
{
    long runs = set.length > 0 ? 1 : 0;
    for (long i = 1; i < set.length; i++) runs += set[i] != set[i - 1] + 1;
    return runs;
}

// Face t's runs: each code point's slot (its own, 0 for a missing printable one, -1 for a
// control code or space without glyph) and metrics. *slot is the face's first slot.
status fill_face_ranges(const build_options& o, int32_t t, const qovarray<uint32_t>& map,
                        const glyph_image* images, long slot, const facemetrics& fm,
                        qovarray<qovfontatlas_glyphrange>* ranges)
{
    const qovarray<uint32_t>& set = o.codepoints;
    const long first_range = ranges->length;
    if (ranges->resize(first_range + count_runs(set)) != qovarray_success)
        return status::no_memory;
    maxglyphstats stats;
    long r = first_range;
    for (long i = 0; i < set.length;) {
        long end = i + 1;
        while (end < set.length && set[end] == set[end - 1] + 1) end++;
        qovfontatlas_glyphrange& range = (*ranges)[r++];
        range.charheight = o.px > 0 ? o.px : o.size_pt;
        range.typefacetype = t;
        range.charindmin = (int32_t)set[i];
        range.charindmax = (int32_t)(set[end - 1] + 1);
        if (range.slots.resize(end - i) != qovarray_success ||
            range.gmetrics.resize(end - i) != qovarray_success)
            return status::no_memory;
        for (long k = i; k < end; k++) {
            if (map[k] != 0) {
                range.slots[k - i] = (int32_t)slot;
                range.gmetrics[k - i] = metrics_of(images[slot], font4::glyph_rendered);
                stats.add(range.gmetrics[k - i]);
                slot++;
            } else {
                range.slots[k - i] = font4::font4_whitespacenochar(set[k]) ? -1 : 0;
                range.gmetrics[k - i].haschar = font4::glyph_missing;
            }
        }
        i = end;
    }
    for (long k = first_range; k < r; k++) {
        (*ranges)[k].gstats = stats;
        (*ranges)[k].fmetrics = fm;
    }
    return status::ok;
}

}  // namespace

status fill_advances(const glyph_task* tasks, const glyph_image* images, long n, atlas* a)
{
    if (a->advances.resize(n) != qovarray_success) return status::no_memory;
    long k = 0;
    for (long s = 0; s < n; s++) {
        // The notdef stands as code 0 of the regular face; a face's own U+0000 (a control code,
        // never drawn) is left out so that no two entries share a key.
        if (!tasks[s].notdef && tasks[s].codepoint == 0) continue;
        exact_advance& e = a->advances[k++];
        e.typeface = tasks[s].notdef ? regular_typeface : tasks[s].typeface;
        e.code = tasks[s].notdef ? 0 : tasks[s].codepoint;
        e.advance64 = images[s].advance64;
    }
    a->advances.length = k;
    return status::ok;
}

int32_t em_of(const build_options& o)
{
    return o.px > 0 ? o.px * 64 : (o.size_pt * 64 * 100 + 36) / 72;
}

status fill_records(const build_options& o, const ft_faces& faces, const glyph_map& map,
                    const glyph_image* images, const qovarray<packing>& layout, atlas* a)
{
    font4::qovfontatlas& base = a->base;
    const long n = a->rects.length;
    a->mode = o.mode;
    a->pack = o.pack;
    a->spread = o.mode == glyph_mode::sdf ? o.spread : 0;
    a->em64 = em_of(o);
    a->asked_unit = o.px > 0 ? size_unit::pixels : size_unit::points;
    base.charheight = o.px > 0 ? o.px : o.size_pt;
    base.Nglyphs = base.Nfilled = (int32_t)n;
    // The grid's numbers describe its first page; every page has as many columns.
    const packing& first = layout[0];
    base.Ncols = o.pack == pack_mode::grid ? first.columns : 0;
    base.Nrows =
        o.pack == pack_mode::grid ? (int32_t)((n + first.columns - 1) / first.columns) : 0;
    base.TNx = first.cell_w;
    base.TNy = first.cell_h;
    status s = fill_pages(images, n, a->rects, a->padding, layout, &a->pages);
    if (s != status::ok) return s;
    base.use_nochar = 1;
    base.nocharmetrics = metrics_of(images[0], font4::glyph_missing);

    FT_Face regular = faces.face(0);
    const facemetrics regular_metrics = face_metrics_of(regular);
    base.rendercontrol.spacewidth = space_width(regular, o.mode, a->em64);
    base.rendercontrol.tabwidth = 4 * base.rendercontrol.spacewidth;
    base.rendercontrol.lineheight = regular_metrics.height;
    base.rendercontrol.lineascender = regular_metrics.ascender;

    long slot = 1;
    for (int32_t t = 0; t < 4; t++) {
        FT_Face f = faces.face(t);
        if (f == nullptr) continue;
        if (a->faces.append(info_of(f, t)) != qovarray_success) return status::no_memory;
        s = fill_face_ranges(o, t, map.glyphs[t], images, slot, face_metrics_of(f), &base.ranges);
        if (s != status::ok) return s;
        for (long i = 0; i < map.glyphs[t].length; i++) slot += map.glyphs[t][i] != 0;
    }
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
