// The glyph cache as an ordinary atlas: the glyphs it holds, numbered as a build numbers them.

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "font/builder/atlas_facts.hpp"
#include "font/builder/cache_state.hpp"
#include "font/builder/kerning.hpp"

namespace qov
{
namespace atlas
{

namespace
{

bool in_snapshot(const cache_entry& en)
{
    return en.typeface >= 0 &&
           (en.state == entry_state::placed || en.state == entry_state::empty);
}

// Copies rectangle r of `from` into `to` at the same place.
void copy_rect(const qovimage& from, const rect& r, qovimage* to)
{
    for (int32_t y = r.y; y < r.y + r.h; y++) {
        const long at = 4 * ((long)y * from.Nx + r.x);
        std::copy(from.data + at, from.data + at + 4 * (long)r.w, to->data + at);
    }
}

// Per face its glyphs in the cache, ascending, slots numbered from 1 on face by face (slot 0
// is the missing-glyph box); every code point of them into *codes, sorted, once.
status snapshot_glyphs(const cache_state& st, resolved* r, qovarray<uint32_t>* codes)
{
    for (long e = 0; e < st.entries.length; e++) {
        const cache_entry& en = st.entries[e];
        if (!in_snapshot(en)) continue;
        if (r->faces[en.typeface].glyphs.append(en.glyph) != qovarray_success ||
            codes->append(en.glyph.code) != qovarray_success)
            return status::no_memory;
    }
    std::sort(codes->data, codes->data + codes->length);
    codes->length = std::unique(codes->data, codes->data + codes->length) - codes->data;
    int32_t slot = 1;
    for (int32_t t = 0; t < typeface_count; t++) {
        qovarray<resolved_glyph>& g = r->faces[t].glyphs;
        std::sort(g.data, g.data + g.length, [](const resolved_glyph& x, const resolved_glyph& y) {
            return x.code < y.code;
        });
        for (long i = 0; i < g.length; i++) {
            g[i].slot = slot++;
            if (g[i].code < 128) r->faces[t].ascii[g[i].code] = (int32_t)i + 1;
        }
    }
    if (r->slot_boxes.resize(slot) != qovarray_success) return status::no_memory;
    r->nochar.slot = 0;
    r->slot_boxes[0] = r->nochar.box;
    for (int32_t t = 0; t < typeface_count; t++)
        for (long i = 0; i < r->faces[t].glyphs.length; i++)
            r->slot_boxes[r->faces[t].glyphs[i].slot] = r->faces[t].glyphs[i].box;
    return status::ok;
}

// The page: background, and the rectangles of the glyphs (with their padding) copied from the
// cache's texture; pixels of evicted glyphs are left behind.
status snapshot_page(const cache_state& st, const resolved& r, qovarray<page>* pages)
{
    if (pages->resize(1) != qovarray_success) return status::no_memory;
    page& p = (*pages)[0];
    p.channels = st.texture.channels;
    const qovimage& from = st.texture.image;
    if (p.image.resize(from.Nx, from.Ny) != qovimage_success) return status::no_memory;
    p.image.setall(background(p.channels));
    for (long s = 0; s < r.slot_boxes.length; s++) copy_rect(from, r.slot_boxes[s], &p.image);
    return status::ok;
}

}  // namespace

status glyph_cache::snapshot(atlas* out) const
{
    const cache_state* st = state.get();
    if (st == nullptr || out == nullptr) return status::bad_argument;
    std::unique_ptr<resolved> facts(new (std::nothrow) resolved);
    if (!facts) return status::no_memory;
    resolved& r = *facts;
    fill_shared_facts(st->build, st->faces, st->padding, &r);
    r.has_nochar = true;
    r.nochar = st->shared.nochar;
    r.pages = st->shared.pages;
    if (r.pages.length != 1) return status::no_memory;
    qovarray<uint32_t> codes;
    status s = snapshot_glyphs(*st, &r, &codes);
    if (s != status::ok) return s;
    atlas result;
    s = snapshot_page(*st, r, &result.pages);
    for (int32_t t = 0; t < typeface_count && s == status::ok && st->options.kerning; t++)
        if (st->faces.face(t) != nullptr)
            s = collect_kerning(st->faces.ft_library(), st->faces.face(t), st->build.faces[t], t,
                                st->build.size.em64, codes.data, codes.length,
                                &r.faces[t].kerning);
    if (s != status::ok) return s;
    result.version = 43;
    result.mode = r.mode;
    result.pack = r.pack;
    result.spread = r.spread;
    result.padding = r.padding;
    result.em64 = r.em64;
    result.asked_unit = r.asked_unit;
    result.facts.set(std::move(facts));
    *out = std::move(result);
    return status::ok;
}

}  // namespace atlas
}  // namespace qov
