#ifndef QOV_SDF_EDGE_COLOURS_HPP
#define QOV_SDF_EDGE_COLOURS_HPP

// The boundary of an outline's filled union as coloured edges for a multi-channel field: run
// with the fill on their left, gathered into closed loops, cut into stretches at corners, and
// each stretch given two of the three channels so that stretches meeting at a corner share
// exactly one. Internal to sdf/.

#include <cstdint>
#include <memory>

#include "font/sdf/field_grid.hpp"
#include "font/sdf/flatten.hpp"

namespace qov
{
namespace sdf
{

const unsigned char red = 1, green = 2, blue = 4;
const unsigned char white = red | green | blue;

struct coloured_edge
{
    piece measured;       // the boundary piece as the single-channel field measures it
    piece_on_curve on;    // where it lies on the outline
    bool forward;         // measured runs with the fill on its left (from is its a)
    point from;           // the same piece run with the fill on its left: from ...
    point to;             // ... to
    point start_dir;      // unit direction the edge leaves `from` along (the curve's tangent
    point end_dir;        // at an outline joint, else the piece's) and arrives at `to` along
    bool extend_start;    // `from` / `to` ends a stretch: distances measured past it go to
    bool extend_end;      // the line the stretch leaves along there
    unsigned char channels;
};

// Colours the boundary of pl, flattened from o. A turn of more than corner_degrees where two
// outline segments meet, or where the union cuts one contour with another, is a corner; turns
// between the pieces a curve was flattened into never are. A loop without corners is white; a
// loop with one is cut into three stretches. The edges go to *out, *count of them. no_memory.
status colour_edges(const outline& o, const polyline& pl, double corner_degrees,
                    std::unique_ptr<coloured_edge[]>* out, long* count);

}  // namespace sdf
}  // namespace qov

#endif
