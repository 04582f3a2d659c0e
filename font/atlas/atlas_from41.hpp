#ifndef QOV_ATLAS_ATLAS_FROM41_HPP
#define QOV_ATLAS_ATLAS_FROM41_HPP

// Internal to the atlas file code: what a 4.1 file does not store, derived from what it does.

#include "font/atlas/atlas.hpp"
#include "font/atlas/status.hpp"

namespace qov
{
namespace atlas
{

// Fills everything beside a->base for an atlas read from a 4.1 file: version 41, mono, grid,
// no spread or padding, em64 from the point size at 100 dpi, one face per typeface with ranges
// (first range's face metrics, no names), no kerning, and each filled slot's grid cell cut to
// the size of the glyph that owns it. corrupt when the grid cannot place the slots or a value
// does not fit; no_memory. Does not validate.
status complete_from_41(atlas* a);

}  // namespace atlas
}  // namespace qov

#endif
