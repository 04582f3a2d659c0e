// The atlas build: faces opened, glyphs rendered in parallel, packed, and the records filled.

#include "font/builder/builder.hpp"

#include <algorithm>
#include <memory>
#include <new>

#include "font/atlas/resolved.hpp"
#include "font/builder/atlas_facts.hpp"
#include "font/builder/build_rules.hpp"
#include "font/builder/ft_faces.hpp"
#include "font/builder/kerning.hpp"
#include "font/builder/render_pool.hpp"
#include "font/pack/packer.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// Control codes draw nothing: no glyph is wanted for them, so none is missing.
bool control_code(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Which faces map which code points of the set: glyph index per face and code point; a
// fallback only for what no face before it maps.
status map_codepoints(const ft_faces& faces, const qovarray<uint32_t>& set, glyph_map* map,
                      build_report* report)
{
    const long n = set.length;
    qovarray<unsigned char> found;
    if (found.resize(n) != qovarray_success) return status::no_memory;
    for (long i = 0; i < n; i++) found[i] = 0;
    long any = 0;
    for (int f = 0; f < source_faces; f++) {
        FT_Face face = faces.face(f);
        if (face == nullptr) continue;
        if (map->glyphs[f].resize(n) != qovarray_success) return status::no_memory;
        for (long i = 0; i < n; i++) {
            // The typefaces each map all they have; a fallback steps in only where none did.
            const bool wanted = f < typeface_faces || !found[i];
            map->glyphs[f][i] = wanted ? FT_Get_Char_Index(face, set[i]) : 0;
            if (map->glyphs[f][i] != 0 && !found[i]) {
                found[i] = 1;
                any++;
            }
        }
    }
    for (long i = 0; i < n; i++)
        if (!found[i] && !control_code(set[i]) && report->missing.append(set[i]) != qovarray_success)
            return status::no_memory;
    return any > 0 ? status::ok : status::empty_charset;
}

// The fallback that draws code point i for the regular face, or -1.
int32_t fallback_for(const glyph_map& map, long i)
{
    for (int32_t k = 0; k < most_fallbacks; k++) {
        const qovarray<uint32_t>& g = map.glyphs[typeface_faces + k];
        if (g.length > 0 && g[i] != 0) return k;
    }
    return -1;
}

// Slot 0 is the regular face's notdef; then every face's mapped code points, in face order,
// the regular face's with those its fallbacks draw among them in code point order.
status make_tasks(const glyph_map& map, const qovarray<uint32_t>& set,
                  qovarray<glyph_task>* tasks)
{
    long count = 1;
    for (int f = 0; f < source_faces; f++)
        for (long i = 0; i < map.glyphs[f].length; i++) count += map.glyphs[f][i] != 0;
    if (tasks->resize(count) != qovarray_success) return status::no_memory;
    (*tasks)[0].notdef = true;
    long k = 1;
    for (int t = 0; t < typeface_faces; t++)
        for (long i = 0; i < map.glyphs[t].length; i++) {
            const int32_t fallback = map.glyphs[t][i] == 0 && t == regular_typeface
                                         ? fallback_for(map, i)
                                         : -1;
            if (map.glyphs[t][i] == 0 && fallback < 0) continue;
            (*tasks)[k].typeface = t;
            (*tasks)[k].codepoint = set[i];
            (*tasks)[k].fallback = fallback;
            k++;
        }
    return status::ok;
}

// The pixel sizes a bitmap-only face has, ascending, into *sizes.
status bitmap_sizes(FT_Face f, qovarray<int32_t>* sizes)
{
    for (int k = 0; k < f->num_fixed_sizes; k++)
        if (sizes->append((int32_t)((f->available_sizes[k].y_ppem + 32) >> 6)) !=
            qovarray_success)
            return status::no_memory;
    std::sort(sizes->data, sizes->data + sizes->length);
    return status::ok;
}

// glyph_too_wide when the widest rectangle does not fit in max_width, or the tallest in
// max_height, with the margin the packer keeps; the report names that glyph.
status check_widths(const build_options& o, int32_t padding, const qovarray<glyph_task>& tasks,
                    const rect* rects, build_report* report)
{
    long widest = 0, tallest = 0;
    for (long s = 1; s < tasks.length; s++) {
        if (rects[s].w > rects[widest].w) widest = s;
        if (rects[s].h > rects[tallest].h) tallest = s;
    }
    if (tasks.length == 0) return status::ok;
    const bool wide = rects[widest].w > o.max_width - padding;
    if (!wide && rects[tallest].h <= o.max_height - padding) return status::ok;
    const long s = wide ? widest : tallest;
    report->wide_glyph = tasks[s];
    report->wide_glyph_width = rects[s].w + padding;
    report->wide_glyph_height = rects[s].h + padding;
    report->glyph_too_tall = !wide;
    return status::glyph_too_wide;
}

// The limits on glyph rectangles alone: a glyph wider or taller than a page, rectangles that
// cover 2^31 bytes of RGBA (all pages together). Each test grows with the rectangles, so
// rectangles no larger than the rendered ones give a refusal that rendering would give too.
status check_limits(const build_options& o, int32_t padding, const qovarray<glyph_task>& tasks,
                    const rect* rects, build_report* report)
{
    const status s = check_widths(o, padding, tasks, rects, report);
    if (s != status::ok) return s;
    int64_t pixels = 0;
    for (long k = 0; k < tasks.length; k++) pixels += (int64_t)rects[k].w * rects[k].h;
    if (pixels * 4 >= ((int64_t)1 << 31)) {
        report->least_pixels = pixels;
        return status::too_large;
    }
    return status::ok;
}

// Refuses, before anything is rendered, what cannot fit (check_limits). When every glyph at
// its face's largest box already fits, nothing is measured: that is the common case, and
// measuring loads every glyph once more. Otherwise each glyph is measured as rendering will
// give it (never more), so a refusal is certain.
status check_measured(const build_options& o, const ft_faces& faces,
                      const qovarray<glyph_task>& tasks, build_report* report)
{
    const int32_t padding = padding_of(o);
    qovarray<rect> rects;
    if (rects.resize(tasks.length) != qovarray_success) return status::no_memory;
    rect bound[source_faces];
    bool bounded = true;
    for (int f = 0; f < source_faces && bounded; f++) {
        int32_t w = 0, h = 0;
        if (faces.face(f) == nullptr) continue;
        bounded = face_box_bound(faces.face(f), o.mode, o.spread, &w, &h);
        bound[f] = packed_rect(w, h, padding);
    }
    if (bounded) {
        for (long s = 0; s < tasks.length; s++) rects[s] = bound[source_of(tasks[s])];
        build_report scratch;
        if (check_limits(o, padding, tasks, rects.data, &scratch) == status::ok) return status::ok;
    }
    for (long s = 0; s < tasks.length; s++) {
        const glyph_task& t = tasks[s];
        int32_t w = 0, h = 0;
        measure_glyph(faces.face(source_of(t)), t.codepoint, t.notdef, o.mode, o.spread, &w, &h);
        rects[s] = packed_rect(w, h, padding);
    }
    return check_limits(o, padding, tasks, rects.data, report);
}

// Neighbouring glyphs share their padding: each glyph is packed with its padding on the left
// and top only, and the packer keeps `padding` free pixels to its right and below, so every
// glyph still has `padding` transparent pixels on every side while two glyphs stand `padding`
// apart, not twice that. The stored rectangle is the glyph with its padding on every side;
// neighbours' rectangles overlap only in that transparent ring.
status pack(const build_options& o, int32_t padding, const glyph_image* images,
            const qovarray<glyph_task>& tasks, qovarray<rect>* rects, qovarray<packing>* layout,
            build_report* report)
{
    const long n = tasks.length;
    if (rects->resize(n) != qovarray_success) return status::no_memory;
    for (long s = 0; s < n; s++) (*rects)[s] = packed_rect(images[s].width, images[s].height,
                                                           padding);
    status s = check_widths(o, padding, tasks, rects->data, report);
    if (s != status::ok) return s;
    page_limits limits;
    limits.max_width = o.max_width;
    limits.max_height = o.max_height;
    limits.margin = padding;
    limits.grid = o.pack == pack_mode::grid;
    s = pack_pages(rects->data, n, limits, layout);
    if (s != status::ok) return s;
    for (long i = 0; i < n; i++) {
        (*rects)[i].w += padding;
        (*rects)[i].h += padding;
    }
    return status::ok;
}

// Every face's pairs into its facts.
status kerning(const build_options& o, const ft_faces& faces, resolved* r)
{
    if (!o.kerning) return status::ok;
    for (int t = 0; t < 4; t++) {
        if (faces.face(t) == nullptr) continue;
        const status s =
            collect_kerning(faces.ft_library(), faces.face(t), o.faces[t], t, o.size.em64,
                            o.codepoints.data, o.codepoints.length, &r->faces[t].kerning);
        if (s != status::ok) return s;
    }
    return status::ok;
}

}  // namespace

build_size size_from_points(int32_t points)
{
    build_size s;
    s.em64 = (int32_t)(((int64_t)points * 64 * 100 + 36) / 72);
    s.unit = size_unit::points;
    s.asked = points;
    return s;
}

build_size size_from_pixels(int32_t pixels)
{
    build_size s;
    s.em64 = (int32_t)((int64_t)pixels * 64);
    s.unit = size_unit::pixels;
    s.asked = pixels;
    return s;
}

status build(const build_options& options, atlas* out, build_report* report)
{
    if (out == nullptr || report == nullptr || !options_valid(options))
        return status::bad_argument;
    *report = build_report();
    ft_faces faces;
    status s = faces.open(options, &report->failed_face);
    if (s == status::face_size_missing) {
        const status listed = bitmap_sizes(faces.face(report->failed_face), &report->face_sizes);
        if (listed != status::ok) return listed;
    }
    if (s == status::bad_argument && report->failed_face >= 0)
        report->palettes = faces.palettes(report->failed_face);
    if (s != status::ok) return s;
    if (options.codepoints.length == 0) return status::empty_charset;

    glyph_map map;
    s = map_codepoints(faces, options.codepoints, &map, report);
    if (s != status::ok) return s;
    qovarray<glyph_task> tasks;
    s = make_tasks(map, options.codepoints, &tasks);
    if (s != status::ok) return s;
    s = check_measured(options, faces, tasks, report);
    if (s != status::ok) return s;
    const long n = tasks.length;
    std::unique_ptr<glyph_image[]> images(new (std::nothrow) glyph_image[n]);
    if (!images) return status::no_memory;
    render_pool pool;
    s = pool.start(options, tasks.data, n, images.get());
    if (s != status::ok) return s;
    // Kerning needs no glyph: the calling thread measures it while the workers render.
    std::unique_ptr<resolved> facts(new (std::nothrow) resolved);
    s = facts ? kerning(options, faces, facts.get()) : status::no_memory;
    const status rendered = pool.finish();
    if (s != status::ok) return s;
    if (rendered != status::ok) return rendered;

    const int32_t padding = padding_of(options);
    qovarray<rect> boxes;
    qovarray<packing> layout;
    s = pack(options, padding, images.get(), tasks, &boxes, &layout, report);
    if (s != status::ok) return s;
    atlas result;
    const built_glyphs built{tasks.data, images.get(), n, &boxes, &layout};
    s = fill_facts(options, faces, built, padding, facts.get(), &result.pages);
    if (s != status::ok) return s;
    // The facts are the atlas: no records, as an atlas read from a 4.3 file.
    result.version = 43;
    result.mode = facts->mode;
    result.pack = facts->pack;
    result.spread = facts->spread;
    result.padding = facts->padding;
    result.em64 = facts->em64;
    result.asked_unit = facts->asked_unit;
    report->glyphs = n;
    for (long k = 0; k < n; k++) report->fallback_glyphs += tasks[k].fallback >= 0;
    report->texture_width = layout[0].width;
    report->texture_height = layout[0].height;
    report->pages = layout.length;
    for (const resolved_face& f : facts->faces) report->kerning_pairs += f.kerning.length;
    result.facts.set(std::move(facts));
    report->occupancy = occupancy(result);
    *out = std::move(result);
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
