#ifndef QOV_ATLAS_KERNING_HPP
#define QOV_ATLAS_KERNING_HPP

// Internal to the builder: kerning pairs of one face between the code points of a set.

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"
#include "font/builder/ft_faces.hpp"

namespace qov
{
namespace atlas
{

// Appends to *out the non-zero pairs between codepoints[0, n) (sorted) of `face` (sized for the
// build, from spec, its variation set on it by `library`), in 26.6 pixels at em64: from GPOS
// when it has a kern feature, at the face's design coordinates, else from the kern table's
// format-0 subtables. Pairs come sorted by (left, right). no_memory (for any
// allocation of the step; *out may then hold part of the pairs), face_unreadable when HarfBuzz
// cannot read the file. Throws nothing.
status collect_kerning(FT_Library library, FT_Face face, const face_spec& spec,
                       int32_t typeface, int32_t em64, const uint32_t* codepoints, long n,
                       qovarray<kern_pair>* out);

}  // namespace atlas
}  // namespace qov

#endif
