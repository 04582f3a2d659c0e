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

// What a page holds where no glyph is: nothing drawn (alpha 0, white for one channel) or, in
// msdf, the farthest distance outside, on an opaque page as RGB pages are.
qovpixel background(int32_t channels);

// Copies g's pixels into *texture with its top-left at (x, y), which must fit: one channel
// into alpha, three into RGB, four into RGBA.
void put_glyph(const glyph_image& g, int32_t x, int32_t y, qovimage* texture);

// Names and line metrics at the build's size, 26.6 as FreeType gives them (a colour strike's
// resized by scale); the style of an instance of a variable font is the instance (FreeType
// keeps the default's).
void face_facts(FT_Face f, const char* instance, double scale, resolved_face* out);

// The record of code point `code` drawn by image g in slot `slot` at `box`.
resolved_glyph glyph_of(uint32_t code, long slot, const glyph_image& g, const rect& box);

// Space advance of the regular face as the mode loads it (at a colour strike's scale); a
// quarter em when it has no space.
int32_t space_width(FT_Face f, glyph_mode mode, double scale, int32_t em64);

// Fills what does not depend on the glyphs: mode, pack, spread, padding, em, the size asked,
// the space advance, and per face (given or not) its names and line metrics.
void fill_shared_facts(const build_options& o, const ft_faces& faces, int32_t padding,
                       resolved* r);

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
