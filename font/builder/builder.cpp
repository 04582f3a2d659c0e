// The atlas build: faces opened, glyphs rendered in parallel, packed, and the records filled.

#include "font/builder/builder.hpp"

#include <algorithm>
#include <memory>
#include <new>

#include "font/builder/atlas_records.hpp"
#include "font/builder/ft_faces.hpp"
#include "font/builder/kerning.hpp"
#include "font/builder/packer.hpp"
#include "font/builder/render_pool.hpp"

namespace qov
{
namespace atlas
{

namespace
{

bool power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

bool options_valid(const build_options& o)
{
    if (o.faces[0].path == nullptr) return false;
    for (const face_spec& f : o.faces)
        if (f.index < 0) return false;
    if (o.px == 0 ? (o.size_pt < 1 || o.size_pt > 1000) : (o.px < 1 || o.px > 2000)) return false;
    if (o.mode != glyph_mode::mono && o.mode != glyph_mode::aa && o.mode != glyph_mode::sdf)
        return false;
    if (o.pack != pack_mode::grid && o.pack != pack_mode::tight) return false;
    if (o.spread < 1 || o.spread > 64 || o.padding < -1 || o.padding > 64) return false;
    if (!power_of_two(o.max_width) || o.max_width < 64 || o.max_width > 65536) return false;
    for (long i = 1; i < o.codepoints.length; i++)
        if (o.codepoints[i] <= o.codepoints[i - 1]) return false;
    return true;
}

int32_t padding_of(const build_options& o)
{
    if (o.padding >= 0) return o.padding;
    return o.mode == glyph_mode::aa ? 1 : 0;
}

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
        } else if (report->missing.append(set[i]) != qovarray_success) {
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

// Neighbouring glyphs share their padding: each glyph is packed with its padding on the left
// and top only, and the packer keeps `padding` free pixels to its right and below, so every
// glyph still has `padding` transparent pixels on every side while two glyphs stand `padding`
// apart, not twice that. The stored rectangle is the glyph with its padding on every side;
// neighbours' rectangles overlap only in that transparent ring.
status pack(const build_options& o, int32_t padding, const glyph_image* images, long n,
            qovarray<rect>* rects, packing* layout)
{
    if (rects->resize(n) != qovarray_success) return status::no_memory;
    for (long s = 0; s < n; s++) {
        const bool ink = images[s].width > 0 && images[s].height > 0;
        (*rects)[s].w = ink ? images[s].width + padding : padding;
        (*rects)[s].h = ink ? images[s].height + padding : padding;
    }
    const status s = o.pack == pack_mode::tight
                         ? pack_tight(rects->data, n, o.max_width, padding, layout)
                         : pack_grid(rects->data, n, o.max_width, padding, layout);
    if (s != status::ok) return s;
    for (long i = 0; i < n; i++) {
        (*rects)[i].w += padding;
        (*rects)[i].h += padding;
    }
    return status::ok;
}

status kerning(const build_options& o, const ft_faces& faces, int32_t em64,
               qovarray<kern_pair>* out)
{
    if (!o.kerning) return status::ok;
    for (int t = 0; t < 4; t++) {
        if (faces.face(t) == nullptr) continue;
        const status s = collect_kerning(faces.face(t), o.faces[t], t, em64, o.codepoints.data,
                                         o.codepoints.length, out);
        if (s != status::ok) return s;
    }
    return status::ok;
}

}  // namespace

status build(const build_options& options, atlas* out, build_report* report)
{
    if (out == nullptr || report == nullptr || !options_valid(options))
        return status::bad_argument;
    *report = build_report();
    ft_faces faces;
    status s = faces.open(options);
    if (s != status::ok) return s;
    if (options.codepoints.length == 0) return status::empty_charset;

    glyph_map map;
    s = map_codepoints(faces, options.codepoints, &map, report);
    if (s != status::ok) return s;
    qovarray<glyph_task> tasks;
    s = make_tasks(map, options.codepoints, &tasks);
    if (s != status::ok) return s;
    const long n = tasks.length;
    std::unique_ptr<glyph_image[]> images(new (std::nothrow) glyph_image[n]);
    if (!images) return status::no_memory;
    render_pool pool;
    s = pool.start(options, tasks.data, n, images.get());
    if (s != status::ok) return s;
    // Kerning needs no glyph: the calling thread measures it while the workers render.
    atlas result;
    s = kerning(options, faces, em_of(options), &result.kerning);
    const status rendered = pool.finish();
    if (s != status::ok) return s;
    if (rendered != status::ok) return rendered;

    result.padding = padding_of(options);
    packing layout;
    s = pack(options, result.padding, images.get(), n, &result.rects, &layout);
    if (s != status::ok) return s;
    s = fill_records(options, faces, map, images.get(), layout, &result);
    if (s != status::ok) return s;

    report->glyphs = n;
    report->texture_width = layout.width;
    report->texture_height = layout.height;
    report->occupancy = occupancy(result);
    report->kerning_pairs = result.kerning.length;
    *out = std::move(result);
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
