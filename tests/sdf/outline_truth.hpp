#ifndef QOV_TESTS_SDF_OUTLINE_TRUTH_HPP
#define QOV_TESTS_SDF_OUTLINE_TRUTH_HPP

// Shapes for distance-field tests and an independent truth about them.

#include <vector>

#include "font/sdf/outline.hpp"

namespace qov
{
namespace sdftest
{

using sdf::point;
using sdf::segment;

const double pi = 3.14159265358979323846;

std::vector<segment> polygon(const std::vector<point>& p);
std::vector<segment> rectangle(double x0, double y0, double x1, double y1);  // counter-clockwise
std::vector<segment> circle(point c, double r, int n);  // n quadratic arcs, counter-clockwise
std::vector<segment> blob(point c);                     // four cubics, counter-clockwise
std::vector<segment> reversed(const std::vector<segment>& in);
sdf::outline make(const std::vector<std::vector<segment>>& contours);
sdf::outline reversed(const sdf::outline& o);

// A shape and the field to measure it in.
struct shape_case
{
    const char* name;
    sdf::outline (*build)();
    double left, top;
    int width, height, spread;
};

// Squares, triangles, stars, circles of quadratics, blobs of cubics, holes, overlapping and
// touching contours, and a shape running past the field's edges.
const std::vector<shape_case>& shape_cases();

struct fine_piece
{
    point a, b;
};

point de_casteljau(const segment& s, double t);
// The outline cut into 200 lines a curve.
std::vector<fine_piece> cut_finely(const sdf::outline& o);
// Nonzero fill, by a ray towards +x.
bool filled(const std::vector<fine_piece>& f, point p);
// Points every `gap` along the pieces where filled-ness differs a hair to either side.
std::vector<point> boundary_samples(const std::vector<fine_piece>& f, double gap);

}  // namespace sdftest
}  // namespace qov

#endif
