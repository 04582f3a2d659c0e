#ifndef QOV_ATLAS_GLYPH_CACHE_HPP
#define QOV_ATLAS_GLYPH_CACHE_HPP

// A dynamic atlas: glyphs rendered and packed into one texture on first use, for text whose
// characters are not known in advance (chat, user names, localised text). A glyph comes out
// as a baked atlas (builder.hpp) with the same faces, size, mode, spread and padding has it:
// the same bitmap, bearings and advance, and the same kerning; only its place in the texture
// differs. The cache is a glyph source (font/atlas/glyph_source.hpp): text::layout, to_mesh
// and render draw from it as from a baked atlas.
//
// Uploading to a GPU: take_dirty lists the texture rectangles that changed since the last
// call; upload those. After a grow the texture is taller: re-create it at the new size and
// upload all of it (take_dirty then says `resized` and lists the whole texture; the old rows
// are unchanged, so a caller that copies them on the GPU may upload only the rectangles
// below the old height and the ones above it that it lists). After an eviction the evicted
// glyphs' pixels stay where they were until another glyph takes their room; the rectangles
// of the glyphs placed there are listed like any new glyph's, and nothing else changes.
//
// Threads: one cache is used from one thread at a time (no call may overlap another on the
// same cache); prefetch renders on the builder's worker threads and returns when they are
// done. Faces: the paths (and variations) are borrowed and must outlive the cache.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "font/atlas/atlas.hpp"
#include "font/atlas/glyph_source.hpp"
#include "font/atlas/resolved.hpp"
#include "font/atlas/status.hpp"
#include "font/builder/builder.hpp"
#include "foundation/qovarray.hpp"

namespace qov
{
namespace atlas
{

// What a cache does when a glyph finds no room in its texture.
enum class when_full : int32_t {
    grow = 0,   // doubles the texture's height, up to max_height; then as report
    evict = 1,  // frees the least recently used glyphs, never one used in the current frame,
                // until the glyph fits (room freed on shelves of another height may not serve
                // it: more than one glyph may go); then as report
    report = 2, // fails with texture_full; nothing in the cache changes
};

struct cache_options
{
    face_spec faces[4];     // by typeface number (font4::typefacetype_*); regular required
    // Faces tried in order for code points none of the four faces maps, drawn as regular's
    // glyphs (as a build's fallbacks); the list ends at the first null path.
    face_spec fallbacks[most_fallbacks];
    build_size size;        // 15 points unless set
    glyph_mode mode = glyph_mode::aa;  // mono, aa, sdf, msdf, mtsdf or color
    int32_t spread = 8;     // distance fields only, pixels
    int32_t padding = -1;   // -1: 1 in aa and color, else 0, as a build's
    int32_t width = 1024;   // texture width, a power of two, 64-65536
    int32_t height = 256;   // the texture's first height, 64-max_height
    int32_t max_height = 4096;  // the tallest grow makes it, at most 65536
    when_full policy = when_full::grow;
    bool kerning = true;    // pairs measured as a build measures them; false: none
    int32_t palette = 0;    // colour mode: the palette of layered colour glyphs
    int32_t threads = 0;    // prefetch's workers; 0: one per processor
};

// What changed in the texture since the last take_dirty.
struct dirty_update
{
    // The texture is new or grew (or, short of memory, its changes went unlisted): re-create
    // it at width x height and upload all of it.
    bool resized = false;
    int32_t width = 0;     // the texture's size now
    int32_t height = 0;
    qovarray<rect> rects;  // rectangles to upload (page 0), few and not overlapping much
};

struct cache_state;  // glyph_cache.cpp

class glyph_cache final : public glyph_source
{
  public:
    glyph_cache();
    ~glyph_cache() override;
    glyph_cache(glyph_cache&& o) noexcept;
    glyph_cache& operator=(glyph_cache&& o) noexcept;
    glyph_cache(const glyph_cache&) = delete;
    glyph_cache& operator=(const glyph_cache&) = delete;

    // Opens the faces, clears the texture and places the regular face's missing-glyph box
    // (never evicted). bad_argument for options out of range or a variation the font lacks
    // (*failed_face, when not null, names the face), face_unreadable, face_size_missing as
    // build; glyph_too_wide when the box does not fit; no_memory. On failure the cache is
    // closed (every other call then fails with bad_argument or finds nothing).
    status open(const cache_options& options, int32_t* failed_face = nullptr);

    // *out = the glyph of c in `typeface`, rendered and placed on first use and then marked
    // used in the current frame; out->rendered false (nothing placed) when the face lacks c
    // or was not given. out->slot is the cache's own number for the glyph, out->box its place
    // in the texture (valid while the glyph stays: evicted and found again, it may move). A
    // glyph without ink takes no room: its box is twice the padding square at (0, 0), never
    // drawn. texture_full (see when_full), glyph_too_wide (wider than the texture or taller
    // than max_height), no_memory: *out then not rendered and the cache as it was, but for
    // glyphs evicted on the way. A glyph already in the cache takes one hash lookup and no
    // allocation.
    status find(int32_t typeface, uint32_t c, resolved_glyph* out);

    // Renders every glyph `length` bytes of UTF-8 text need in `typeface` (regular's where
    // the face lacks a character) that the cache lacks, on the worker threads at once, and
    // places them in text order, marked used in the current frame. Statuses as find's; on
    // failure the glyphs placed before it stay.
    status prefetch(const char* text, size_t length,
                    int32_t typeface = font4::typefacetype_normal);

    // Starts the next frame: glyphs used before it become evictable.
    void next_frame();
    uint64_t frame() const;

    // Moves the rectangles changed since the last call into *out (see the top of this file).
    void take_dirty(dirty_update* out);

    // The texture: one page, RGBA pixels with the mode's channels as a baked atlas's.
    const page& texture_page() const;

    // An ordinary atlas of the glyphs in the cache now (evicted ones left out), with the
    // box, the kerning of their pairs as a build of these characters measures it, and a
    // page as tall as the texture holding their pixels alone; its facts are set. ok;
    // bad_argument when closed; no_memory, face_unreadable.
    status snapshot(atlas* out) const;

    // The glyph source (glyph_source.hpp): find, the missing-glyph box, kerning measured
    // for pairs as they are first asked, the texture.
    const resolved& facts() const override;
    status glyph(int32_t typeface, uint32_t c, resolved_glyph* out) override
    {
        return find(typeface, c, out);
    }
    bool nochar(resolved_glyph* out) const override;
    status kerning(kern_pair* pairs, long n) override;
    const page* texture(int32_t index) const override;

  private:
    std::unique_ptr<cache_state> state;
};

}  // namespace atlas
}  // namespace qov

#endif
