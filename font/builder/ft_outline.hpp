#ifndef QOV_ATLAS_FT_OUTLINE_HPP
#define QOV_ATLAS_FT_OUTLINE_HPP

// Internal to the builder: a FreeType glyph outline as the distance-field unit's plain outline,
// and the bitmap box its field fills.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font/atlas/status.hpp"
#include "font/sdf/outline.hpp"

namespace qov
{
namespace atlas
{

// *out (replaced) holds the contours of `in`, in pixels (26.6 / 64), y up. Contours FreeType
// leaves open are closed with a line. ok; no_memory; bad_argument for an outline FreeType
// cannot walk.
status outline_of(const FT_Outline& in, sdf::outline* out);

// The field's box of an outline: its control box on whole pixels, `spread` more on every side.
// left and top are the bitmap's left column and top row from the pen (as FreeType's
// bitmap_left and bitmap_top); false for an outline without points.
struct field_box
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};
bool field_box_of(const FT_Outline& in, int32_t spread, field_box* out);

}  // namespace atlas
}  // namespace qov

#endif
