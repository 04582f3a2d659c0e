#ifndef QOV_ATLAS_KERNING_GPOS_HPP
#define QOV_ATLAS_KERNING_GPOS_HPP

// Internal to the builder: kerning pairs measured by shaping with HarfBuzz (GPOS kern feature).

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "font/builder/builder.hpp"
#include "font/builder/ft_variation.hpp"

namespace qov
{
namespace atlas
{

// When the face's GPOS has a kern feature (*used set true), appends the non-zero pairs between
// codepoints[0, n) (sorted) whose glyphs its lookups cover, in 26.6 pixels at em64, sorted by
// (left, right); combining marks take no part. *used false and nothing appended otherwise.
// HarfBuzz's font takes the design coordinates `coords` (none: the font's default).
// face_unreadable when HarfBuzz cannot read the file; no_memory.
status gpos_kerning(const face_spec& spec, const qovarray<axis_coordinate>& coords,
                    int32_t typeface, int32_t em64, const uint32_t* codepoints, long n,
                    qovarray<kern_pair>* out, bool* used);

}  // namespace atlas
}  // namespace qov

#endif
