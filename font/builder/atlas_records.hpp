#ifndef QOV_ATLAS_ATLAS_RECORDS_HPP
#define QOV_ATLAS_ATLAS_RECORDS_HPP

// Internal to the builder: turning rendered and packed glyphs into the atlas record.

#include "font/builder/ft_faces.hpp"
#include "font/builder/render_pool.hpp"
#include "font/pack/packer.hpp"

namespace qov
{
namespace atlas
{

// glyphs[t][i]: face t's glyph index of the set's code point i (0: none); empty for a face
// that was not given.
struct glyph_map
{
    qovarray<uint32_t> glyphs[4];
};

// The em in 26.6 pixels: FreeType's nominal size for points at 100 dpi, or the pixel size.
int32_t em_of(const build_options& options);

// Fills everything of *a but rects (already packed), padding (already set) and kerning:
// header numbers, the pages (one per packing, at least one), slot 0's notdef, per-face runs with
// metrics, face facts, em, mode. images[s] is slot s's glyph, in the order the builder
// numbered the slots. no_memory.
status fill_records(const build_options& options, const ft_faces& faces, const glyph_map& map,
                    const glyph_image* images, const qovarray<packing>& layout, atlas* a);

// The exact advance of every slot's glyph (tasks[s] rendered into images[s]) into a->advances,
// the notdef as code 0 of the regular face. no_memory.
status fill_advances(const glyph_task* tasks, const glyph_image* images, long n, atlas* a);

}  // namespace atlas
}  // namespace qov

#endif
