#ifndef QOV_SDF_FLATTEN_HPP
#define QOV_SDF_FLATTEN_HPP

// Outlines as polylines: what the distance field measures and fills. Internal to sdf/.

#include <cstdint>
#include <memory>

#include "font/sdf/outline.hpp"

namespace qov
{
namespace sdf
{

struct piece
{
    point a;
    point b;
};

// Line pieces contour by contour, none of zero length; contour k is pieces [ends[k - 1],
// ends[k]) with ends[-1] = 0, and runs round from its first piece's a to its last piece's b.
// segment[i] is the outline segment piece i was cut from, and u[2i], u[2i + 1] the segment's
// parameters at the piece's a and b.
struct polyline
{
    std::unique_ptr<piece[]> pieces;
    std::unique_ptr<long[]> segment;
    std::unique_ptr<double[]> u;
    long count = 0;
    std::unique_ptr<long[]> ends;
    long contours = 0;
};

// The most pieces one curve may become.
const long most_curve_pieces = 65536;

// Flattens a closed outline (is_closed) into *out so that every point of a curve is within
// tolerance (> 0) of the piece made from its stretch and back: each curve is cut at equal
// steps of its parameter, as many as its largest second derivative asks for. too_large when a
// curve needs more than most_curve_pieces; no_memory.
status flatten(const outline& o, double tolerance, polyline* out);

}  // namespace sdf
}  // namespace qov

#endif
