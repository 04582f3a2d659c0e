#ifndef QOV_SDF_DISTANCE_FIELD_HPP
#define QOV_SDF_DISTANCE_FIELD_HPP

// Single-channel signed distance fields of outlines, in the bytes the atlas stores for sdf
// glyphs: 128 on the outline, more inside, less outside,
//   value = clamp(floor(128 + d x 128 / spread + 1/2), 0, 255)
// with d the Euclidean distance in pixels from the pixel's centre to the outline's boundary,
// positive inside. The renderer reads it back as d = (value - 128) / 128 x spread.
//
// Inside is the nonzero winding rule, so either direction fills and a hole is a contour wound
// against its outer one. Pieces that overlap form one shape: the distance is to the boundary of
// their union, and edges inside it count for nothing.
//
// Accuracy: curves are flattened to within spread / 128 pixels (a step of value) only to find
// which part of which curve lies nearest; the distance is then measured on the curve itself,
// to a thousandth of a pixel, and near the outline the curve's side gives the sign. Every value
// is within 1 of the exact one (where two parts of the outline lie almost equally near, the
// flattened pieces may pick the slightly further one). Edges that come within about a
// millionth of a pixel of one another without crossing count as touching.
//
// Cost: only pixels within spread of an edge are measured, so the work follows the outline's
// length times spread (plus one pass over the field for the sign), not pixels times edges.

#include <cstdint>

#include "font/atlas/status.hpp"
#include "font/sdf/outline.hpp"

namespace qov
{
namespace sdf
{

struct field_options
{
    int32_t spread = 8;  // pixels: the distance that swings the value from 128 to 0 or 256
};

// Fills pixels[0, width x height), row 0 at the top, with the field of o: pixel (i, j) samples
// the outline point (left + i + 1/2, top - j - 1/2). An outline without contours gives all 0.
// bad_argument for null pixels, a width or height < 1, a spread < 1 or an outline that is not
// closed (is_closed); too_large for a field of 2^31 pixels or more, or a curve so long it would
// need more than 65536 pieces; no_memory. On failure pixels is untouched.
status signed_distance_field(const outline& o, double left, double top, int32_t width,
                             int32_t height, const field_options& opt, unsigned char* pixels);

}  // namespace sdf
}  // namespace qov

#endif
