// Newton's method on the squared distance to a Bezier segment.

#include "font/sdf/curve_distance.hpp"

namespace qov
{
namespace sdf
{

namespace
{

// Newton's steps from a start within a flattening tolerance of the foot: two or three reach a
// thousandth of a pixel (a sixtieth of a value step at the smallest spread); the cap guards
// against a start that is not.
const int most_steps = 6;
const double settled = 1e-3;  // pixels the foot still moves

// The point, first and second derivatives of s at u.
void evaluate(const segment& s, double u, point* b, point* d1, point* d2)
{
    const point* p = s.p;
    const double v = 1 - u;
    if (s.order == 3) {
        *b = {v * v * p[0].x + 2 * u * v * p[1].x + u * u * p[2].x,
              v * v * p[0].y + 2 * u * v * p[1].y + u * u * p[2].y};
        *d1 = {2 * (v * (p[1].x - p[0].x) + u * (p[2].x - p[1].x)),
               2 * (v * (p[1].y - p[0].y) + u * (p[2].y - p[1].y))};
        *d2 = {2 * (p[2].x - 2 * p[1].x + p[0].x), 2 * (p[2].y - 2 * p[1].y + p[0].y)};
        return;
    }
    const double a = v * v * v, bb = 3 * v * v * u, c = 3 * v * u * u, d = u * u * u;
    *b = {a * p[0].x + bb * p[1].x + c * p[2].x + d * p[3].x,
          a * p[0].y + bb * p[1].y + c * p[2].y + d * p[3].y};
    *d1 = {3 * (v * v * (p[1].x - p[0].x) + 2 * u * v * (p[2].x - p[1].x) + u * u * (p[3].x - p[2].x)),
           3 * (v * v * (p[1].y - p[0].y) + 2 * u * v * (p[2].y - p[1].y) + u * u * (p[3].y - p[2].y))};
    *d2 = {6 * (v * (p[2].x - 2 * p[1].x + p[0].x) + u * (p[3].x - 2 * p[2].x + p[1].x)),
           6 * (v * (p[2].y - 2 * p[1].y + p[0].y) + u * (p[3].y - 2 * p[2].y + p[1].y))};
}

}  // namespace

curve_foot foot_on(const segment& s, point p, double u, double lo, double hi)
{
    curve_foot f;
    if (s.order == 2) {
        const double ex = s.p[1].x - s.p[0].x, ey = s.p[1].y - s.p[0].y;
        const double l2 = ex * ex + ey * ey;
        double t = l2 > 0 ? ((p.x - s.p[0].x) * ex + (p.y - s.p[0].y) * ey) / l2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        f.at = {s.p[0].x + t * ex, s.p[0].y + t * ey};
        f.tangent = {ex, ey};
        f.at_end = t <= lo || t >= hi;
    } else {
        point b, d1, d2;
        for (int k = 0; k < most_steps; k++) {
            evaluate(s, u, &b, &d1, &d2);
            const double rx = b.x - p.x, ry = b.y - p.y;
            const double g = rx * d1.x + ry * d1.y;
            double h = d1.x * d1.x + d1.y * d1.y + rx * d2.x + ry * d2.y;
            // Where the squared distance is not convex, a step as if it were still descends.
            if (!(h > 0)) h = d1.x * d1.x + d1.y * d1.y;
            if (!(h > 0)) break;
            double next = u - g / h;
            next = next < lo ? lo : (next > hi ? hi : next);
            const double moved = (next - u) * (next - u) * (d1.x * d1.x + d1.y * d1.y);
            u = next;
            if (moved < settled * settled) break;
        }
        evaluate(s, u, &b, &d1, &d2);
        f.at = b;
        f.tangent = d1;
        f.at_end = u <= lo || u >= hi;
    }
    const double dx = p.x - f.at.x, dy = p.y - f.at.y;
    f.d2 = dx * dx + dy * dy;
    return f;
}

}  // namespace sdf
}  // namespace qov
