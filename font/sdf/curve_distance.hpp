#ifndef QOV_SDF_CURVE_DISTANCE_HPP
#define QOV_SDF_CURVE_DISTANCE_HPP

// The exact distance from a point to an outline segment, found from a nearby parameter: the
// flattened pieces say which part of which curve is nearest, the curve itself how near.
// Internal to sdf/.

#include "font/sdf/outline.hpp"

namespace qov
{
namespace sdf
{

struct curve_foot
{
    double d2 = 0;        // squared distance from the point to the foot
    point at;             // the nearest point of the segment found
    point tangent;        // the segment's derivative there (zero only where the curve stalls)
    bool at_end = false;  // the foot is an end of the range searched: a vertex, not a tangent
};

// The nearest point of s to p near parameter u: Newton's method on the squared distance from
// u, kept within [lo, hi] (0 <= lo <= u <= hi <= 1). Exact for a line (within [0, 1]).
curve_foot foot_on(const segment& s, point p, double u, double lo, double hi);

}  // namespace sdf
}  // namespace qov

#endif
