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

// Which faces map which code points of the set: glyph index per face and code point.
status map_codepoints(const ft_faces& faces, const qovarray<uint32_t>& set, glyph_map* map,
                      build_report* report)
{
    const long n = set.length;
    for (int t = 0; t < 4; t++) {
        FT_Face f = faces.face(t);
        if (f == nullptr) continue;
        if (map->glyphs[t].resize(n) != qovarray_success) return status::no_memory;
        for (long i = 0; i < n; i++) map->glyphs[t][i] = FT_Get_Char_Index(f, set[i]);
    }
    long found = 0;
    for (long i = 0; i < n; i++) {
        bool any = false;
        for (int t = 0; t < 4; t++)
            if (map->glyphs[t].length > 0 && map->glyphs[t][i] != 0) any = true;
        if (any) {
            found++;
        } else if (!control_code(set[i]) && report->missing.append(set[i]) != qovarray_success) {
            return status::no_memory;
        }
    }
    return found > 0 ? status::ok : status::empty_charset;
}

// Slot 0 is the regular face's notdef; then every face's mapped code points, in face order.
status make_tasks(const glyph_map& map, const qovarray<uint32_t>& set,
                  qovarray<glyph_task>* tasks)
{
    long count = 1;
    for (int t = 0; t < 4; t++)
        for (long i = 0; i < map.glyphs[t].length; i++) count += map.glyphs[t][i] != 0;
    if (tasks->resize(count) != qovarray_success) return status::no_memory;
    (*tasks)[0].notdef = true;
    long k = 1;
    for (int t = 0; t < 4; t++)
        for (long i = 0; i < map.glyphs[t].length; i++) {
            if (map.glyphs[t][i] == 0) continue;
            (*tasks)[k].typeface = t;
            (*tasks)[k].codepoint = set[i];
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
    rect bound[4];
    bool bounded = true;
    for (int t = 0; t < 4 && bounded; t++) {
        int32_t w = 0, h = 0;
        if (faces.face(t) == nullptr) continue;
        bounded = face_box_bound(faces.face(t), o.mode, o.spread, &w, &h);
        bound[t] = packed_rect(w, h, padding);
    }
    if (bounded) {
        for (long s = 0; s < tasks.length; s++) rects[s] = bound[tasks[s].typeface];
        build_report scratch;
        if (check_limits(o, padding, tasks, rects.data, &scratch) == status::ok) return status::ok;
    }
    for (long s = 0; s < tasks.length; s++) {
        const glyph_task& t = tasks[s];
        int32_t w = 0, h = 0;
        measure_glyph(faces.face(t.typeface), t.codepoint, t.notdef, o.mode, o.spread, &w, &h);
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
