#ifndef QOV_SDF_MULTI_CHANNEL_HPP
#define QOV_SDF_MULTI_CHANNEL_HPP

// Multi-channel distance fields: three distances whose median keeps an outline's corners sharp
// when the field is magnified, and optionally the true distance beside them.
//
// The outline's boundary (the filled union, nonzero rule, as for the single-channel field) is
// cut at its corners into stretches, and each stretch is given two of the three channels so
// that the two stretches meeting at a corner share exactly one. A channel holds the signed
// distance to the nearest stretch of its own, measured past the stretch's corner ends to the
// line the stretch leaves along (its pseudo-distance), so that inside a corner's wedge each
// channel sees its own edge straight and the median draws the corner. Pixels whose median
// would disagree with a neighbour's so as to draw an edge where there is none (two channels
// swapping sides between them) are given the median in all three.
//
// Values map as in the single-channel field: 128 on the outline, inside above,
//   value = clamp(floor(128 + d x 128 / spread + 1/2), 0, 255)
// and the fourth channel, when asked for, is exactly the single-channel field's value.

#include <cstdint>

#include "font/sdf/distance_field.hpp"
#include "font/sdf/outline.hpp"

namespace qov
{
namespace sdf
{

struct multi_channel_options
{
    int32_t spread = 8;            // pixels, as in field_options
    double corner_degrees = 8.0;   // a turn sharper than this between two stretches is a corner
    bool true_distance = false;    // also write the single-channel field as a fourth channel
};

// Fills pixels with width x height texels of 3 bytes (R, G, B) or, with true_distance, 4
// (R, G, B, true distance), row 0 at the top; pixel (i, j) samples the outline point
// (left + i + 1/2, top - j - 1/2). An outline without contours gives all 0. Failures as
// signed_distance_field's (bad_argument also for corner_degrees outside [0, 180)); on failure
// pixels is untouched.
status multi_channel_field(const outline& o, double left, double top, int32_t width,
                           int32_t height, const multi_channel_options& opt,
                           unsigned char* pixels);

}  // namespace sdf
}  // namespace qov

#endif
