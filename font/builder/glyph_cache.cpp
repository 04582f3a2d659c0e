// The glyph cache: opening, find, placement in the texture (grow or evict when full), frames
// and the changed rectangles.

#include "font/builder/glyph_cache.hpp"

#include <new>

#include "font/builder/atlas_facts.hpp"
#include "font/builder/build_rules.hpp"
#include "font/builder/cache_state.hpp"

namespace qov
{
namespace atlas
{

namespace
{

// The cap sizes_valid puts on a fully grown four-byte texture: 1024 wide by 4096 tall is 2^24
// bytes and passes, while 65536 by 8192 is exactly 2^31 and is refused.
const int64_t most_texture_bytes = (int64_t)1 << 31;

// Takes e out of the use list, moving oldest or newest when e sat at an end, and leaves its links
// at -1 so a later link_newest starts clean.
void unlink(cache_state* st, int32_t e)
{
    cache_entry& en = st->entries[e];
    if (en.older >= 0) st->entries[en.older].newer = en.newer; else st->oldest = en.newer;
    if (en.newer >= 0) st->entries[en.newer].older = en.older; else st->newest = en.older;
    en.older = en.newer = -1;
}

// Appends e at the newest end; on an empty list (newest -1) e also becomes the oldest.
void link_newest(cache_state* st, int32_t e)
{
    cache_entry& en = st->entries[e];
    en.older = st->newest;
    en.newer = -1;
    if (st->newest >= 0) st->entries[st->newest].newer = e; else st->oldest = e;
    st->newest = e;
}

// Sets every pixel of r (inside the image) to p.
void fill_rect(qovimage* image, const rect& r, const qovpixel& p)
{
    const unsigned char px[4] = {p.r, p.g, p.b, p.a};
    for (int32_t y = r.y; y < r.y + r.h; y++) {
        // The row offset is formed in long, so y * Nx is not computed in int32.
        unsigned char* row = image->data + 4 * ((long)y * image->Nx + r.x);
        for (int32_t x = 0; x < r.w; x++)
            for (int c = 0; c < 4; c++) row[4 * x + c] = px[c];
    }
}

// Frees the least recently used glyph when it was not used in the current frame.
bool evict_oldest(cache_state* st)
{
    const int32_t e = st->oldest;
    // The list runs from least to most recently used, so an oldest entry used this frame means
    // every listed entry was, and nothing can go.
    if (e < 0 || st->entries[e].last_frame == st->frame) return false;
    unlink(st, e);
    st->packer.release(st->entries[e].spot);
    // The entry stays in the index as unplaced, so the next find of it renders and places it
    // again; its old pixels stay until the room is reused.
    st->entries[e].state = entry_state::unplaced;
    return true;
}

// Doubles the texture's height (up to max_height): the old rows keep their pixels, the new
// ones are background, and the whole texture is to be uploaded again.
status grow_texture(cache_state* st)
{
    qovimage& image = st->texture.image;
    const int32_t old_h = image.Ny;
    // Doubling, clamped to max_height: 256 becomes 512, but 3000 under a max of 4096 becomes 4096.
    const int32_t h = old_h * 2 < st->options.max_height ? old_h * 2 : st->options.max_height;
    if (image.resize(image.Nx, h) != qovimage_success) return status::no_memory;
    fill_rect(&image, rect{0, old_h, image.Nx, h - old_h, 0}, background(st->texture.channels));
    st->shared.pages[0].height = h;
    st->resized = true;
    // Individual rectangles are dropped because resized already makes take_dirty list the whole
    // texture.
    st->dirty.clear();
    // The packer works on the texture less one padding on the right and bottom, as open sets it
    // up.
    return st->packer.grow(h - st->padding);  // no_memory: the new rows stay unused
}

// Room for a w x h packed rectangle, by the policy when the packer has none.
status make_room(cache_state* st, int32_t w, int32_t h, shelf_spot* spot)
{
    // Each pass grows once or evicts one glyph, so the loop ends: height is bounded by max_height
    // and the use list is finite. Under grow, a texture already at max_height falls to the else
    // branch and reports texture_full.
    for (;;) {
        const status s = st->packer.place(w, h, spot);
        if (s != status::texture_full) return s;
        const when_full policy = st->options.policy;
        if (policy == when_full::grow && st->texture.image.Ny < st->options.max_height) {
            const status g = grow_texture(st);
            if (g != status::ok) return g;
        } else if (policy != when_full::evict || !evict_oldest(st)) {
            return status::texture_full;
        }
    }
}

// box cleared to the background and g's pixels inside its padding.
void draw(cache_state* st, const rect& box, const glyph_image& g)
{
    // The whole box is cleared first because an evicted glyph's pixels may still lie there.
    fill_rect(&st->texture.image, box, background(st->texture.channels));
    put_glyph(g, box.x + st->padding, box.y + st->padding, &st->texture.image);
}

bool sizes_valid(const cache_options& o)
{
    // The policy is checked against its three values because the enum can hold any int32_t.
    if (o.policy != when_full::grow && o.policy != when_full::evict &&
        o.policy != when_full::report)
        return false;
    return o.height >= 64 && o.height <= o.max_height &&
           (int64_t)o.width * o.max_height * 4 < most_texture_bytes;
}

void to_build_options(const cache_options& o, build_options* b)
{
    for (int t = 0; t < typeface_count; t++) b->faces[t] = o.faces[t];
    for (int k = 0; k < most_fallbacks; k++) b->fallbacks[k] = o.fallbacks[k];
    b->palette = o.palette;
    b->size = o.size;
    b->mode = o.mode;
    b->spread = o.spread;
    b->padding = o.padding;
    // A cache always packs tight, and its build width is the texture width.
    b->pack = pack_mode::tight;
    b->max_width = o.width;
    b->max_height = o.max_height;
    b->kerning = o.kerning;
    b->threads = o.threads;
}

// The fallback that draws c for the regular face, as a build picks it: the first that maps c
// when none of the four faces does; -1 otherwise.
int32_t fallback_for(const ft_faces& faces, uint32_t c)
{
    // A fallback is used only when none of the typeface faces maps c, so any face mapping it means
    // no fallback.
    for (int t = 0; t < typeface_faces; t++)
        if (faces.face(t) != nullptr && FT_Get_Char_Index(faces.face(t), c) != 0) return -1;
    for (int32_t k = 0; k < most_fallbacks; k++) {
        FT_Face f = faces.face(typeface_faces + k);
        if (f != nullptr && FT_Get_Char_Index(f, c) != 0) return k;
    }
    return -1;
}

// The facts of a closed cache: nothing to draw from.
const resolved& closed_facts()
{
    static const resolved none;
    return none;
}

}  // namespace

status known_entry(cache_state* st, int32_t typeface, uint32_t c, int32_t* e)
{
    const uint64_t key = glyph_key(typeface, c);
    *e = st->index.find(key);
    // Found: the entry is reused in whatever state it has.
    if (*e >= 0) return status::ok;
    cache_entry en;
    en.typeface = typeface;
    en.glyph.code = c;
    FT_Face f = st->faces.face(typeface);
    // A new entry is unplaced when its face maps c and absent otherwise; only the regular typeface
    // then tries the fallbacks.
    en.state = f != nullptr && FT_Get_Char_Index(f, c) != 0 ? entry_state::unplaced
                                                            : entry_state::absent;
    if (en.state == entry_state::absent && typeface == regular_typeface) {
        en.fallback = fallback_for(st->faces, c);
        if (en.fallback >= 0) en.state = entry_state::unplaced;
    }
    const long at = st->entries.length;
    // Entries are numbered in int32_t, so the array may not reach INT32_MAX.
    if (at >= INT32_MAX || st->entries.append(en) != qovarray_success) return status::no_memory;
    if (st->index.insert(key, (int32_t)at) != status::ok) {
        // The append is undone, and the slot is reset so no stale entry data is left past the
        // length.
        st->entries[--st->entries.length] = cache_entry();
        return status::no_memory;
    }
    *e = (int32_t)at;
    return status::ok;
}

status place_entry(cache_state* st, int32_t e, const glyph_image& g)
{
    const int32_t p = st->padding;
    // The empty state lets find return this glyph later without rendering it again, and it never
    // joins the use list.
    if (g.width <= 0 || g.height <= 0) {  // no ink, no room: the padding alone, never drawn
        rect box;
        box.w = box.h = 2 * p;
        st->entries[e].glyph = glyph_of(st->entries[e].glyph.code, e, g, box);
        st->entries[e].state = entry_state::empty;
        return status::ok;
    }
    // Checked before make_room so no glyph is evicted and no growth happens for a glyph that can
    // never fit: with width 1024 and padding 1, a glyph 1023 wide needs 1025 and is refused.
    if (g.width + 2 * p > st->options.width || g.height + 2 * p > st->options.max_height)
        return status::glyph_too_wide;
    shelf_spot spot;
    // The packer gets the glyph plus one padding; since its area is one padding short of the
    // texture, the box's second padding still fits at the edge.
    const status s = make_room(st, g.width + p, g.height + p, &spot);
    if (s != status::ok) return s;
    const rect box{spot.x, spot.y, g.width + 2 * p, g.height + 2 * p, 0};
    draw(st, box, g);
    // Without memory to list the box, the whole texture is listed instead.
    if (st->dirty.add(box) != status::ok) st->resized = true;
    cache_entry& en = st->entries[e];
    en.glyph = glyph_of(en.glyph.code, e, g, box);
    en.state = entry_state::placed;
    en.spot = spot;
    en.last_frame = st->frame;
    // Pinned entries (the missing-glyph box) stay out of the use list, so evict_oldest never
    // reaches them.
    if (!en.pinned) link_newest(st, e);
    return status::ok;
}

void touch(cache_state* st, int32_t e)
{
    cache_entry& en = st->entries[e];
    // At most one relink per frame: later finds in the same frame leave the list alone.
    if (en.pinned || en.last_frame == st->frame) return;
    en.last_frame = st->frame;
    unlink(st, e);
    link_newest(st, e);
}

glyph_cache::glyph_cache() = default;
glyph_cache::~glyph_cache() = default;
glyph_cache::glyph_cache(glyph_cache&& o) noexcept = default;
glyph_cache& glyph_cache::operator=(glyph_cache&& o) noexcept = default;

status glyph_cache::open(const cache_options& options, int32_t* failed_face)
{
    // The old cache is closed first, and the new state is kept local until every step succeeds, so
    // any failure leaves the cache closed.
    state.reset();
    std::unique_ptr<cache_state> st(new (std::nothrow) cache_state);
    if (!st) return status::no_memory;
    st->options = options;
    to_build_options(options, &st->build);
    if (!options_valid(st->build) || !sizes_valid(options)) return status::bad_argument;
    int32_t failed = -1;
    status s = st->faces.open(st->build, &failed);
    // Written on success too, as -1.
    if (failed_face != nullptr) *failed_face = failed;
    if (s != status::ok) return s;
    st->padding = padding_of(st->build);
    fill_shared_facts(st->build, st->faces, st->padding, &st->shared);
    const int32_t channels = mode_channels(options.mode);
    if (st->shared.pages.resize(1) != qovarray_success) return status::no_memory;
    st->shared.pages[0] = page_size{channels, options.width, options.height};
    st->texture.channels = channels;
    if (st->texture.image.resize(options.width, options.height) != qovimage_success)
        return status::no_memory;
    st->texture.image.setall(background(channels));
    s = st->packer.reset(options.width - st->padding, options.height - st->padding);
    if (s != status::ok) return s;

    // Entry 0 is appended before any find, so its index never enters the use list or the table.
    cache_entry box;  // entries[0]: the regular face's missing-glyph box, as a build's slot 0
    box.pinned = true;
    if (st->entries.append(box) != qovarray_success) return status::no_memory;
    glyph_image g;
    // Glyph index 0 of the regular face, flagged as a glyph index rather than a character.
    s = render_glyph(st->faces.face(regular_typeface), 0, true, options.mode, options.spread,
                     st->faces.strike_scale(regular_typeface), &g);
    if (s == status::ok) s = place_entry(st.get(), 0, g);
    if (s != status::ok) return s;
    st->shared.has_nochar = true;
    st->shared.nochar = st->entries[0].glyph;
    st->dirty.clear();
    // Set after the clear, so the first take_dirty lists the whole texture.
    st->resized = true;  // the caller has no texture yet: all of it is new
    state = std::move(st);
    return status::ok;
}

status glyph_cache::find(int32_t typeface, uint32_t c, resolved_glyph* out)
{
    cache_state* st = state.get();
    if (st == nullptr || out == nullptr || typeface < 0 || typeface >= typeface_count)
        return status::bad_argument;
    int32_t e = st->index.find(glyph_key(typeface, c));
    if (e >= 0) {
        const cache_entry& en = st->entries[e];
        // Placed, empty and absent entries are answered from the entry itself; only unplaced ones
        // (new or evicted) fall through to rendering.
        if (en.state != entry_state::unplaced) {
            if (en.state == entry_state::placed && en.last_frame != st->frame) touch(st, e);
            *out = en.glyph;
            return status::ok;
        }
    }
    // Finds the unplaced entry again, or creates the entry for a key not seen yet.
    status s = known_entry(st, typeface, c, &e);
    if (s == status::ok && st->entries[e].state == entry_state::unplaced) {
        glyph_image g;
        // The face the entry is drawn from, which is a fallback's for regular characters that
        // fallbacks supply.
        const int32_t f = source_of(st->entries[e]);
        s = render_glyph(st->faces.face(f), c, false, st->options.mode, st->options.spread,
                         st->faces.strike_scale(f), &g);
        if (s == status::ok) s = place_entry(st, e, g);
    }
    if (s != status::ok) {
        *out = resolved_glyph();
        out->code = c;
        return s;
    }
    *out = st->entries[e].glyph;
    return status::ok;
}

void glyph_cache::next_frame()
{
    if (state) state->frame++;
}

uint64_t glyph_cache::frame() const { return state ? state->frame : 0; }

void glyph_cache::take_dirty(dirty_update* out)
{
    *out = dirty_update();
    cache_state* st = state.get();
    if (st == nullptr) return;
    out->width = st->texture.image.Nx;
    out->height = st->texture.image.Ny;
    out->resized = st->resized;
    if (st->resized) {
        st->dirty.clear();
        // Without memory for the one rectangle, the whole texture stays to be taken next time.
        st->resized = out->rects.append(rect{0, 0, out->width, out->height, 0}) !=
                      qovarray_success;
        return;
    }
    // Not resized: only the listed rectangles are handed over, and the list is left empty.
    st->dirty.take(&out->rects);
}

const page& glyph_cache::texture_page() const
{
    static const page none;
    return state ? state->texture : none;
}

const resolved& glyph_cache::facts() const { return state ? state->shared : closed_facts(); }

bool glyph_cache::nochar(resolved_glyph* out) const
{
    if (!state) return false;
    *out = state->entries[0].glyph;
    return true;
}

const page* glyph_cache::texture(int32_t index) const
{
    // The cache has one texture page, so every index but 0 gives null.
    return state && index == 0 ? &state->texture : nullptr;
}

}  // namespace atlas
}  // namespace qov
