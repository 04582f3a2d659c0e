#ifndef QOV_ATLAS_ATLAS_FACTS_HPP
#define QOV_ATLAS_ATLAS_FACTS_HPP

// Internal to the builder: turning rendered and packed glyphs into the atlas's facts and pages.

#include "font/atlas/resolved.hpp"
#include "font/builder/ft_faces.hpp"
#include "font/builder/render_pool.hpp"
#include "font/pack/packer.hpp"

namespace qov
{
namespace atlas
{

// glyphs[f][i]: face f's glyph index of the set's code point i (0: none), f numbered as
// source_faces counts them; empty for a face that was not given. A fallback maps only the code
// points no typeface and no earlier fallback maps.
struct glyph_map
{
    qovarray<uint32_t> glyphs[source_faces];
};

// What the builder has made by the time the facts are filled.
struct built_glyphs
{
    const glyph_task* tasks = nullptr;  // slot s drew tasks[s] (slot 0: the notdef)
    const glyph_image* images = nullptr;  // and holds images[s]
    long count = 0;
    const qovarray<rect>* boxes = nullptr;  // boxes[s]: slot s's rectangle and page
    const qovarray<packing>* layout = nullptr;  // one per page, at least one
};

// Fills *r with everything but kerning (the caller's, per face) from the build: per face its
// names, line metrics and glyphs (code points the face maps), the notdef as the missing-glyph
// box, the space advance, em, mode, spread, padding, the pages' sizes and the slot boxes; and
// *pages with the glyphs' pixels in the mode's channels (one: white with the value in alpha).
// no_memory.
status fill_facts(const build_options& o, const ft_faces& faces, const built_glyphs& built,
                  int32_t padding, resolved* r, qovarray<page>* pages);

}  // namespace atlas
}  // namespace qov

#endif
