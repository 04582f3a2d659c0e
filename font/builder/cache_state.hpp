#ifndef QOV_ATLAS_CACHE_STATE_HPP
#define QOV_ATLAS_CACHE_STATE_HPP

// Internal to the glyph cache: what one cache holds, and the steps its units share (find and
// placement in glyph_cache.cpp, prefetch, kerning and the snapshot in their own files).

#include <cstdint>

#include "font/builder/ft_faces.hpp"
#include "font/builder/glyph_cache.hpp"
#include "font/builder/glyph_table.hpp"
#include "font/pack/dirty_rects.hpp"
#include "font/pack/shelf_packer.hpp"

namespace qov
{
namespace atlas
{

enum class entry_state : uint8_t {
    absent,   // the face has no glyph for the code point
    empty,    // a glyph without ink: no room in the texture
    placed,   // in the texture
    unplaced, // the face has it, but it is not in the texture (not yet, or evicted)
};

// One (typeface, code point) the cache has met. glyph.slot is the entry's index.
struct cache_entry
{
    resolved_glyph glyph;
    int32_t typeface = -1;  // -1: the missing-glyph box
    int32_t fallback = -1;  // the fallback face that draws it for regular; -1: its own face
    entry_state state = entry_state::unplaced;
    bool pinned = false;    // never evicted (the missing-glyph box)
    bool queued = false;    // prefetch: already among the glyphs to render
    uint64_t last_frame = 0;
    int32_t older = -1;     // least recently used order of placed entries; -1 ends
    int32_t newer = -1;
    shelf_spot spot;        // placed: where the packer put it
};

struct cache_state
{
    cache_options options;
    build_options build;  // the same faces, size, mode, spread and threads, for the builder's units
    int32_t padding = 0;
    ft_faces faces;       // this thread's: find renders here
    resolved shared;      // the facts that do not depend on the glyphs
    page texture;
    shelf_packer packer;  // over the texture less `padding` at the right and bottom
    dirty_rects dirty;
    bool resized = false;
    qovarray<cache_entry> entries;  // entries[0]: the missing-glyph box
    glyph_table index;              // glyph_key -> entries index
    int32_t oldest = -1;            // ends of the least recently used order
    int32_t newest = -1;
    uint64_t frame = 0;
    glyph_table kerning;            // kern_key -> amount, pairs measured so far
};

// The face that draws entry en (as source_faces numbers them).
inline int32_t source_of(const cache_entry& en)
{
    return en.fallback >= 0 ? typeface_faces + en.fallback : en.typeface;
}

inline uint64_t glyph_key(int32_t typeface, uint32_t c) { return (uint64_t)typeface << 32 | c; }

// The entry of (typeface, c) into *e, made when the cache has not met it: absent when the face
// lacks c (or was not given) and, for the regular face, so do the other faces and every
// fallback; else unplaced. ok; no_memory.
status known_entry(cache_state* st, int32_t typeface, uint32_t c, int32_t* e);

// Places rendered image g as entry e's glyph (policy when full); e is then placed or, for a
// glyph without ink, empty, and used in this frame. Statuses as glyph_cache::find.
status place_entry(cache_state* st, int32_t e, const glyph_image& g);

// Marks placed entry e used in the current frame.
void touch(cache_state* st, int32_t e);

}  // namespace atlas
}  // namespace qov

#endif
