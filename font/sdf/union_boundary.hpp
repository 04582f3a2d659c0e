#ifndef QOV_SDF_UNION_BOUNDARY_HPP
#define QOV_SDF_UNION_BOUNDARY_HPP

// Which parts of a polyline bound its filled region under the nonzero rule. Where contours
// overlap, edges inside the union separate filled from filled and are no boundary; a distance
// field measured to them would show seams. Internal to sdf/.

#include <memory>

#include "font/sdf/flatten.hpp"

namespace qov
{
namespace sdf
{

// Edges closer than this without meeting count as touching (pixels).
const double touching = 1.0 / (1 << 20);

// The winding number of pl around p (either sign; nonzero is filled). Points on an edge count
// for one side or the other.
long winding_number(const polyline& pl, point p);

// The parts of pl's pieces that have filled on one side and unfilled on the other, into
// *out (*count of them). Pieces are cut where they meet others; the winding on either side is
// then fixed along each stretch of a contour between cuts, so one look at each stretch decides
// it. no_memory.
status union_boundary(const polyline& pl, std::unique_ptr<piece[]>* out, long* count);

}  // namespace sdf
}  // namespace qov

#endif
