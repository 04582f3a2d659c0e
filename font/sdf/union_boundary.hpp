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

// Where a part of the boundary came from: pl.pieces[piece] between parameters t0 < t1 (0 at
// its a, 1 at its b), the filled side on its left when filled_left.
struct boundary_source
{
    long piece;
    double t0;
    double t1;
    bool filled_left;
};

// The parts of pl's pieces that have filled on one side and unfilled on the other, into
// *out (*count of them), in the pieces' order and direction; with sources, where each came
// from. Pieces are cut where they meet others; the winding on either side is then fixed along
// each stretch of a contour between cuts, so one look at each stretch decides it. no_memory.
status union_boundary(const polyline& pl, std::unique_ptr<piece[]>* out, long* count,
                      std::unique_ptr<boundary_source[]>* sources = nullptr);

}  // namespace sdf
}  // namespace qov

#endif
